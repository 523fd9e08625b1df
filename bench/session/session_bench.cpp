// A whole game played headless at a fixed 60 Hz frame: three rounds of three micro-games won
// one second into play (the first round with its explanations), then losses until the last
// life is gone. Prints how much faster than real time the session runs and what a frame costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "engine/core/runtime.h"
#include "game/session/games.h"
#include "game/session/games_helper.h"
#include "tests/scenes/session/session_test_support.h"

namespace {

using game::testing::SessionHarness;

void BM_WholeGame(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "arbolada-bench-session";
    std::filesystem::create_directories(dir);
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SessionHarness h({{"A", "Juego A", "toca", false, false, "¡Ya!"},
                          {"B", "Juego B", "arrastra", true, false, "¡Ya!"},
                          {"C", "Juego C", "gira", false, false, "¡Ya!"}});
        // The game over saves the player record; it goes to a scratch folder.
        h.AddShell(dir);
        h.Enter();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double gameStart = h.runtime.GameTime();
        const std::int64_t frameStart = h.runtime.FrameCount();
        int played = 0;
        int playFrames = 0;
        while (!h.Shown("gameOver")) {
            h.runtime.Step();
            if (!h.games->CorriendoTiempo()) {
                playFrames = 0;
                continue;
            }
            if (++playFrames < 60) continue;
            if (played++ < 9) {
                h.Playing()->ReportWon();
            } else {
                h.Playing()->ReportLost();
            }
        }
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += h.runtime.GameTime() - gameStart;
        frames += h.runtime.FrameCount() - frameStart;
    }
    std::filesystem::remove_all(dir);
    state.counters["game_time_per_wall_time"] = gameSeconds / wallSeconds;
    state.counters["ns_per_frame"] = wallSeconds * 1e9 / static_cast<double>(frames);
    state.counters["frames_per_game"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
