// The playable game's figures: start-up to the main menu (headless, art and sound made afresh),
// and one frame of each busy screen drawn by the software renderer at 720 × 1280.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/app/script.h"
#include "engine/app/sdl_app_host.h"
#include "engine/app/sdl_scene_drawer.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/render/sdl_draw_list.h"
#include "engine/render/sdl_renderer.h"
#include "engine/ui/sdl_text.h"
#include "game/assets/game_content.h"
#include "game/scenes/startup_scenes.h"

namespace {

std::unique_ptr<engine::SdlAppHost> StartGame() {
    engine::PackageLoader::Reset();
    engine::SdlAppHost::Config config;
    config.headless = true;
    config.fast = true;
    auto host = std::make_unique<engine::SdlAppHost>(config);
    host->Open();
    engine::Log::SetConsoleEnabled(false);
    game::SceneSettings settings;
    settings.dataDir = "/tmp/arbolada-bench";
    game::RegisterGameScenes(host->GetRuntime(), settings);
    host->GetRuntime().LoadScene("first");
    return host;
}

void Play(engine::SdlAppHost& host, const char* script) {
    engine::ParsedScript s = engine::ParseScript(script);
    engine::ScriptDriver driver(host, [](const std::string& m) { std::fputs(m.c_str(), stderr); });
    driver.Run(s.commands);
}

// From launch to the main menu on screen: three scenes, the logo animation and the jingle
// (game time, stepped as fast as the machine goes), every picture and sound made afresh.
void BM_StartupToMainMenu(benchmark::State& state) {
    for (auto _ : state) {
        game::GameContent::Get().Clear();
        auto host = StartGame();
        Play(*host, "wait-until-shown mainMenu 15\n");
        bool shown = false;
        host->IsShown("mainMenu", &shown);
        if (!shown) state.SkipWithError("the main menu never showed");
    }
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond);

// The screens, reached by a script from launch.
const char* const SCREENS[] = {
    "wait-until-shown mainMenu 15\n",
    "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown sessionPanels 10\nwait 8\n",
    "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown gameResultLose 60\nwait 0.3\n",
    "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown gameOver 300\nwait 1\n",
};
const char* const SCREEN_NAMES[] = {"main menu", "playing", "lost micro-game", "game over"};

void BM_SoftwareFrame(benchmark::State& state) {
    auto host = StartGame();
    Play(*host, SCREENS[state.range(0)]);
    std::string error;
    auto renderer = engine::SdlRenderer::OpenOffscreen(720, 1280, &error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::SdlText text(*renderer);
    engine::SdlDrawList list;
    engine::SdlSceneDrawer drawer;
    // the first frame uploads the textures; the figure is for the frames after it
    drawer.Build(list, 720, 1280);
    list.Play(*renderer, &text, drawer.Background());
    for (auto _ : state) {
        drawer.Build(list, 720, 1280);
        list.Play(*renderer, &text, drawer.Background());
    }
    state.SetLabel(SCREEN_NAMES[state.range(0)] + std::string(", ") +
                   std::to_string(list.Items().size()) + " items");
}
BENCHMARK(BM_SoftwareFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
