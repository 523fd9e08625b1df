/*
 * Runs the start-up sequence that picks a content variant and a quality level for the device and
 * loads the first scene with them. Awake makes room for one variant name, Start logs the device
 * and launches BeginExample, and that task waits for Initialize, stores the choice, hands it to
 * the package loader and then waits for the scene load.
 */
#include "game/shell/load_variants.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/platform/screen.h"
#include "game/session/games.h"

namespace game {

namespace {}  // namespace

// The hd test comes first and both limits must be passed: 4096 MB with a 1280-pixel screen misses
// hd on width and gets md, and exactly 1800 MB with 2000 pixels gets md too.
VariantChoice LoadVariants::ChooseVariant(int systemMemoryMb, int screenWidth) {
    if (systemMemoryMb > minMemForHD && screenWidth > minWidthForHD) return {"hd", 3};
    if (systemMemoryMb > minMemForMD && screenWidth > minWidthForMD) return {"md", 2};
    return {"sd", 2};
}

void LoadVariants::Awake() {
    // The one slot must exist before BeginExample assigns activeVariants[0].
    activeVariants = std::vector<std::string>(1);
}

void LoadVariants::Start() {
    namespace Log = engine::Log;
    using engine::Screen;
    Log::Info("Screen width " + std::to_string(Screen::Width()) + ", height " +
              std::to_string(Screen::Height()) + ", system memory " +
              std::to_string(Screen::SystemMemorySize()) + " MB, graphics memory " +
              std::to_string(Screen::GraphicsMemorySize()) + " MB");
    const std::vector<std::string>& levels = Screen::QualityNames();
    for (std::size_t i = 0; i < levels.size(); ++i)
        Log::Detail(std::to_string(i) + levels[i]);
    StartTask(BeginExample());
}

engine::Task LoadVariants::BeginExample() {
    co_await Initialize();
    VariantChoice choice =
        ChooseVariant(engine::Screen::SystemMemorySize(), engine::Screen::Width());
    engine::Log::Info(std::string("loading ") + choice.variant);
    engine::Screen::SetQualityLevel(choice.qualityLevel);
    activeVariants[0] = choice.variant;
    // Set before the load, because the package name given to LoadScene does not say which variant
    // is wanted.
    engine::PackageLoader::SetActiveVariants(activeVariants);
    co_await InitializeLevelAsync(variantSceneName, false);
}

engine::Task LoadVariants::Initialize() {
    engine::Runtime::Current().DontDestroyOnLoad(gameObject());
    InitializeSourceURL();
    std::shared_ptr<engine::PackageOperation> op = engine::PackageLoader::Initialize();
    // (a plain pointer in the condition: GCC 12 destroys the captures of a temporary lambda in a
    // co_await expression twice; `op` itself stays alive in the frame)
    engine::PackageOperation* pending = op.get();
    // With a null operation there is nothing to wait for and the task goes straight on.
    if (pending) co_await engine::WaitUntil([pending] { return pending->IsDone(); });
}

void LoadVariants::InitializeSourceURL() {
    engine::Log::Detail("Setting the base location of the content packages");
    engine::Log::Detail(packagesLocation);
    engine::PackageLoader::SetBaseLocation(packagesLocation);
}

// levelName is taken by value so that the coroutine frame owns it; it is still read after the
// wait.
engine::Task LoadVariants::InitializeLevelAsync(std::string levelName, bool isAdditive) {
    engine::Log::Detail("InitializeLevelAsync1");
    double started = engine::Time::Realtime();
    std::shared_ptr<engine::PackageOperation> op =
        engine::PackageLoader::LoadScene(LOADING_SCENE_PACKAGE, levelName, isAdditive);
    engine::Log::Detail("InitializeLevelAsync2");
    // Without an operation the task ends here and no finishing time is logged.
    if (!op) co_return;
    // a plain pointer in the condition (see Initialize); `op` stays alive in the frame
    engine::PackageOperation* pending = op.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    engine::Log::Info("Finished loading scene " + levelName + " in " +
                      FloatText(static_cast<float>(engine::Time::Realtime() - started)) +
                      " seconds");
}

}  // namespace game
