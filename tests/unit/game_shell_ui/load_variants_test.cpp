/*
 * Checks how a package variant is picked from memory and screen width, then runs the whole
 * first-scene flow around that choice. In the flow, LoadVariants asks PackageLoader for the
 * loading scene, the test's manifest callback records the request and loads the scene, and that
 * scene's builder finishes the pending operation. The last test runs the same component with no
 * manifest, so the flow stops before its final log line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "engine/platform/package_loader.h"
#include "engine/platform/screen.h"
#include "game/shell/load_variants.h"

namespace game {
namespace {

TEST(LoadVariants, ChoosesTheVariantByMemoryAndWidthBothStrictlyAbove) {
    struct Case {
        int memory, width;
        const char* variant;
        int quality;
    };
    // Both values must pass a limit: 1800 MB and 1900 px for hd, 900 MB and 1000 px for md.
    // Sitting exactly on one limit drops a level, as 1801 MB with 1900 px gives md. Plenty of
    // memory does not make up for a narrow screen, so 4096 MB with 720 px is still sd.
    for (Case c : {Case{1801, 1901, "hd", 3}, Case{1800, 1901, "md", 2}, Case{1801, 1900, "md", 2},
                   Case{901, 1001, "md", 2}, Case{901, 1000, "sd", 2}, Case{900, 1080, "sd", 2},
                   Case{4096, 720, "sd", 2}}) {
        VariantChoice v = LoadVariants::ChooseVariant(c.memory, c.width);
        EXPECT_STREQ(v.variant, c.variant) << c.memory << " MB, " << c.width << " px";
        EXPECT_EQ(v.qualityLevel, c.quality) << c.memory << " MB, " << c.width << " px";
    }
}

class LoadVariantsFlow : public testing::Test {
protected:
    // The loader's state is static, so a manifest or active variant from one test would otherwise
    // reach the next.
    void SetUp() override { engine::PackageLoader::Reset(); }
    void TearDown() override { engine::PackageLoader::Reset(); }
};

TEST_F(LoadVariantsFlow, LogsTheDeviceChoosesAndLoadsTheLoadingSceneThatSurvives) {
    engine::TestDriver driver;
    engine::ScreenSettings screen;
    screen.width = 1080;
    screen.height = 1920;
    // 1024 MB and 1080 px are above the md limits but below the hd ones, hence the md variant and
    // quality level 2 expected further down.
    screen.systemMemoryMb = 1024;
    screen.graphicsMemoryMb = 256;
    engine::Screen::Configure(screen);
    std::vector<std::string> requested;
    engine::Runtime& rt = driver.runtime();
    // Shared by two callbacks: the manifest callback stores the operation here and the scene
    // builder finishes it. Both capture it by reference, so it is declared before them.
    std::shared_ptr<engine::PackageOperation> pending;
    rt.RegisterScene("loading", [&](engine::Scene& s) {
        s.CreateObject("logo");
        if (pending) pending->Finish();
    });
    engine::PackageLoader::SetManifest(
        {{"variants/loadingscene", {"loading"}, {"hd", "md", "sd"}}},
        [&](const std::string& scene, const std::string& variant, bool additive,
            std::shared_ptr<engine::PackageOperation> op) {
            // A plus sign would mark an additive request, so the expected "loading/md" also shows
            // that the scene replaces the first one.
            requested.push_back(scene + "/" + variant + (additive ? "+" : ""));
            // Stored before LoadScene, so the builder finds the operation whenever it runs.
            pending = op;
            rt.LoadScene(scene);
        });
    driver.LoadScene("first", [](engine::Scene& s) {
        s.CreateObject("LoadVariants").AddComponent<LoadVariants>().packagesLocation =
            "/opt/arbolada/variants";
    });
    ASSERT_TRUE(driver.RunUntil([&] { return driver.Find("logo") != nullptr; }, 5));
    // Gives LoadVariants frames to notice the finished operation and log its closing line.
    driver.Frames(3);

    EXPECT_EQ(requested, std::vector<std::string>{"loading/md"});
    EXPECT_EQ(engine::PackageLoader::ActiveVariants(), std::vector<std::string>{"md"});
    EXPECT_EQ(engine::PackageLoader::BaseLocation(), "/opt/arbolada/variants");
    EXPECT_EQ(engine::Screen::QualityLevel(), 2);
    EXPECT_TRUE(driver.IsShown("LoadVariants")) << "kept alive across the scene load";
    // the lines come in this order
    std::vector<std::string> expected = {"Screen width 1080, height 1920, system memory 1024 MB",
                                         "0Fastest",
                                         "5Fantastic",
                                         "/opt/arbolada/variants",
                                         "loading md",
                                         "InitializeLevelAsync1",
                                         "InitializeLevelAsync2",
                                         "Finished loading scene loading in "};
    const auto& log = engine::Log::Captured();
    // The position only moves forward, so a line logged too early is not found. Unrelated lines in
    // between are skipped. Once one line is missing, the position is at the end and the later ones
    // fail too.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        while (at < log.size() && log[at].text.find(line) == std::string::npos)
            ++at;
        EXPECT_LT(at, log.size()) << "missing or out of order: " << line;
    }
    EXPECT_TRUE(driver.LogContains(" seconds"));
}

TEST_F(LoadVariantsFlow, ARequestThatCannotBeMadeLeavesTheFirstSceneWithoutTheFinishedLine) {
    engine::TestDriver driver;
    // Screen settings are static as well, so the defaults replace what an earlier test configured.
    engine::Screen::Configure(engine::ScreenSettings{});
    // no manifest: the loader cannot make the request
    driver.LoadScene("first", [](engine::Scene& s) {
        s.CreateObject("LoadVariants").AddComponent<LoadVariants>();
    });
    driver.Frames(10);
    // This line is logged even though the request fails, so it shows that the attempt was reached
    // and makes the absence of the finished line meaningful.
    EXPECT_TRUE(driver.LogContains("InitializeLevelAsync2"));
    EXPECT_FALSE(driver.LogContains("Finished loading scene"));
    EXPECT_TRUE(driver.IsShown("LoadVariants"));
}

}  // namespace
}  // namespace game
