// The playable game's figures: start-up to the main menu (headless, art and sound made afresh),
// and one frame of each busy screen drawn by the software renderer at 720 × 1280 and at
// 1080 × 2400.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/app/script.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/app/sdl/sdl_scene_drawer.h"
#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/ui/sdl/sdl_text.h"
#include "game/assets/content/game_content.h"
#include "game/scenes/startup_scenes.h"

namespace {

std::unique_ptr<engine::SdlAppHost> StartGame(int width = 720, int height = 1280) {
    engine::PackageLoader::Reset();
    engine::SdlAppHost::Config config;
    config.headless = true;
    config.fast = true;
    config.width = width;
    config.height = height;
    auto host = std::make_unique<engine::SdlAppHost>(config);
    engine::Random::Seed(18);  // every run plays the same game
    ENGINE_ASSERT(host->Open(), "the benchmark's game could not start");
    engine::Log::SetConsoleEnabled(false);
    game::SceneSettings settings;
    // a fresh data folder: every run starts as the same first start (no save file); the
    // folders go when the program ends
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("arbolada-bench-" + std::to_string(::getpid()));
    static const int removeAtExit = std::atexit([] { std::filesystem::remove_all(root); });
    (void)removeAtExit;
    static int runs = 0;
    const std::filesystem::path dir = root / std::to_string(runs++);
    settings.dataDir = dir.string();
    game::RegisterGameScenes(host->GetRuntime(), settings);
    host->GetRuntime().LoadScene("first");
    return host;
}

void Play(engine::SdlAppHost& host, const char* script) {
    engine::ParsedScript s = engine::ParseScript(script);
    engine::ScriptDriver driver(host, [](const std::string& m) { std::fputs(m.c_str(), stderr); });
    driver.Run(s.value);
}

// From launch to the main menu on screen: three scenes, the logo animation and the jingle
// (game time, stepped as fast as the machine goes), every picture and sound made afresh.
void BM_StartupToMainMenu(benchmark::State& state) {
    for (auto _ : state) {
        game::GameContent::Get().Clear();
        auto host = StartGame();
        Play(*host, "wait-until-shown mainMenu 15\n");
        if (!host->IsShown("mainMenu").value) state.SkipWithError("the main menu never showed");
    }
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond);

// The screens, reached by a script from launch.
const char* const SCREENS[] = {
    "wait-until-shown mainMenu 15\n",
    "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown sessionPanels 10\nwait 8\n",
    "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown gameResultLose 60\nwait 0.3\n",
    "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown gameOver 300\nwait 1\n",
    "wait-until-shown mainMenu 15\nclick ClickSettings\nwait 1\n",
    "wait-until-shown mainMenu 15\nclick ClickCredits\nwait 1\n",
    "wait-until-shown mainMenu 15\nclick ClickToLeaderboards\nwait 1\n",
};
const char* const SCREEN_NAMES[] = {"main menu", "playing", "lost micro-game", "game over",
                                    "settings",  "credits", "leaderboards"};

const int SIZES[][2] = {{720, 1280}, {1080, 2400}};

// The busiest frame's time per output pixel of each run, by screen, layer and size.
std::map<std::array<std::int64_t, 3>, double>& Busiest() {
    static std::map<std::array<std::int64_t, 3>, double> runs;
    return runs;
}

// One frame of a screen as the game runs: the game steps (its animations move), the scene is
// turned into a draw list and the list drawn by the software renderer. Argument 2 is 1 for the
// cached layer of unchanged items, 0 for drawing every item every frame.
void BM_SoftwareFrame(benchmark::State& state) {
    const int w = SIZES[state.range(1)][0], h = SIZES[state.range(1)][1];
    auto host = StartGame(w, h);
    Play(*host, SCREENS[state.range(0)]);
    auto opened = engine::SdlRenderer::OpenOffscreen(w, h);
    if (!opened) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    const auto& renderer = opened.value;
    engine::SdlText text(*renderer);
    engine::SdlDrawList list;
    list.UseLayer(state.range(2) != 0);
    engine::SdlSceneDrawer drawer;
    // the first frame uploads the textures; the figure is for the frames after it
    drawer.Build(list, w, h);
    list.Play(*renderer, &text, drawer.Background());
    std::size_t layered = 0;
    std::int64_t frames = 0;
    double busiest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        host->StepFrame();
        drawer.Build(list, w, h);
        list.Play(*renderer, &text, drawer.Background());
        busiest = std::max(
            busiest,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        layered += list.LayerItems();
        ++frames;
    }
    // the busiest frame, whole and per output pixel, for the summary after the run
    const double perPixel = busiest * 1e9 / (double(w) * double(h));
    state.counters["busiest_ms"] = busiest * 1e3;
    state.counters["busiest_ns_px"] = perPixel;
    Busiest()[{state.range(0), state.range(2), state.range(1)}] = perPixel;
    char average[32];
    std::snprintf(average, sizeof average, "%.1f", frames ? double(layered) / double(frames) : 0.0);
    state.SetLabel(SCREEN_NAMES[state.range(0)] + std::string(" at ") + std::to_string(w) + "x" +
                   std::to_string(h) + ", " + std::to_string(list.Items().size()) + " items" +
                   (state.range(2) ? std::string(", ") + average + " in the layer"
                                   : std::string(", no layer")));
}
// The same 180 frames (3 s of game time from the same start) with and without the layer.
BENCHMARK(BM_SoftwareFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}, {0, 1}})
    ->Iterations(180)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A tall screen should cost about its pixels: the busiest frame per pixel at 1080 × 2400
    // next to 720 × 1280's (the goal for the playing screen: at most 2 times).
    for (const auto& [key, tall] : Busiest()) {
        if (key[2] != 1) continue;
        const auto small = Busiest().find({key[0], key[1], 0});
        if (small == Busiest().end()) continue;
        std::printf("busiest %s frame%s per pixel: 1080x2400 %.2f ns, 720x1280 %.2f ns, %.2fx\n",
                    SCREEN_NAMES[key[0]], key[1] ? " (layer)" : "", tall, small->second,
                    tall / small->second);
    }
    return 0;
}
