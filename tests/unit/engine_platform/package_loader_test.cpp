/*
 * Checks how the package loader picks a scene's variant and when it refuses a request. The fixture
 * supplies a manifest and a load callback that records each request and keeps its operation, so no
 * real scene is loaded. A test initialises the loader, sets the active variants in order of
 * preference, asks for a scene, and finishes the operation itself where completion matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/package_loader.h"

namespace engine {
namespace {

struct Loaded {
    std::string scene, variant;
    bool additive = false;
};

class PackageLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // The loader's state is static and would otherwise carry over from one test to the next.
        PackageLoader::Reset();
        // Each entry names a package, its scenes and the variants it has. The main package lacks
        // md, which the fallback and refusal checks depend on.
        PackageLoader::SetManifest({{"variants/loadingscene", {"loading"}, {"hd", "md", "sd"}},
                                    {"variants/mainscene", {"main"}, {"hd", "sd"}}},
                                   [this](const std::string& scene, const std::string& variant,
                                          bool additive, std::shared_ptr<PackageOperation> op) {
                                       loaded.push_back({scene, variant, additive});
                                       pending = op;
                                   });
    }
    // Resets while the fixture still exists, because the callback given to SetManifest captures
    // it.
    void TearDown() override { PackageLoader::Reset(); }

    std::vector<Loaded> loaded;
    std::shared_ptr<PackageOperation> pending;
};

TEST_F(PackageLoaderTest, LoadsASceneInTheFirstActiveVariantThePackageHas) {
    EXPECT_EQ(PackageLoader::LoadScene("variants/loadingscene", "loading", false), nullptr)
        << "nothing can be loaded before the manifest is read";
    PackageLoader::SetBaseLocation("/opt/arbolada/variants");
    auto init = PackageLoader::Initialize();
    ASSERT_TRUE(init);
    EXPECT_TRUE(init->IsDone());
    // The package lists hd first, but the active variants decide, so md is chosen.
    PackageLoader::SetActiveVariants({"md"});
    auto op = PackageLoader::LoadScene("variants/loadingscene", "loading", false);
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->IsDone()) << "done only once the scene is in place";
    // The test stands in for the scene loader here: finishing the operation the callback received
    // completes the one the caller holds.
    pending->Finish();
    EXPECT_TRUE(op->IsDone());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].scene, "loading");
    EXPECT_EQ(loaded[0].variant, "md");
    EXPECT_EQ(PackageLoader::BaseLocation(), "/opt/arbolada/variants");
}

TEST_F(PackageLoaderTest, RefusesRequestsItCannotMake) {
    PackageLoader::Initialize();
    PackageLoader::SetActiveVariants({"md"});
    EXPECT_EQ(PackageLoader::LoadScene("variants/mainscene", "main", false), nullptr)
        << "the main package has no md variant";
    EXPECT_EQ(PackageLoader::LoadScene("variants/nope", "main", false), nullptr);
    // The package exists, but this scene belongs to the other one.
    EXPECT_EQ(PackageLoader::LoadScene("variants/loadingscene", "main", false), nullptr);
    // md is tried first and the main package lacks it, so the choice falls to sd.
    PackageLoader::SetActiveVariants({"md", "sd"});
    ASSERT_TRUE(PackageLoader::LoadScene("variants/mainscene", "main", true));
    EXPECT_EQ(loaded.back().variant, "sd");
    EXPECT_TRUE(loaded.back().additive);
}

}  // namespace
}  // namespace engine
