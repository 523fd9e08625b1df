// Per-frame cost of each micro-game at its busiest, headless: every piece shown and moving,
// a finger on the screen where the micro-game takes one. One benchmark iteration is one whole
// frame of the runtime (input, fixed steps with physics, updates, tasks, the session's meters).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody_2d.h"
#include "game/microgames/drag_out_game.h"
#include "game/microgames/dragged.h"
#include "game/microgames/touch_game.h"
#include "game/scenes/microgames_scene.h"
#include "game/session/games.h"
#include "tests/scenes/microgames/microgames_harness.h"

namespace game::testing {
namespace {

// A play runs 10 s; the measured frames stay inside it.
constexpr int FRAMES = 240;

void BM_TouchGame(benchmark::State& state) {
    MicroHarness h({[](engine::GameObject& juegos) {
        BuildTouchGame(juegos);
        // Horizontal enemies keep crossing, so the play stays at its busiest.
        juegos.Find(TOUCH_GAME_NAME)
            ->GetComponent<TouchGame>()
            ->enemiesMoveDefaultLeftRightFromThere = true;
    }});
    h.Enter();
    h.Play();
    h.Seconds(5);  // all fifteen are out after 4 2/3 s
    for (auto _ : state)
        h.Frames(1);
    state.SetLabel(h.games->GameEnd() ? "play ended early" : "15 enemies moving");
}

void BM_DragOutGame(benchmark::State& state) {
    MicroHarness h({BuildDragOutGame});
    h.Enter();
    h.Play();
    h.Frames(10);
    auto* drag = h.driver.Get(DRAG_OUT_GAME_NAME).GetComponent<DragOutGame>();
    Dragged& held = *drag->Pieces()[0];
    const engine::Vector2 centre = h.ScreenOf(held.gameObject());
    h.driver.TouchDown(centre.x, centre.y);
    h.Frames(1);
    int frame = 0;
    for (auto _ : state) {
        // The finger circles with one piece; the others slide to and fro inside the area.
        const float a = static_cast<float>(frame) * 0.1f;
        h.driver.TouchMove(centre.x + 60 * std::cos(a), centre.y + 60 * std::sin(a));
        if (frame % 30 == 0) {
            const float s = frame % 60 == 0 ? 1.0f : -1.0f;
            for (Dragged* d : drag->Pieces()) {
                if (d == &held) continue;
                d->gameObject().GetComponent<engine::Rigidbody2D>()->SetVelocity({s, -s});
            }
        }
        h.Frames(1);
        ++frame;
    }
    state.SetLabel(held.Touched() ? "8 bodies, one held" : "the piece slipped");
}

void BM_AeolianGame(benchmark::State& state) {
    MicroHarness h({BuildAeolianGame});
    h.Enter();
    h.Play();
    const engine::Vector2 axle = h.ScreenOf(h.driver.Get("aspas"));
    h.driver.TouchDown(axle.x + 150, axle.y);
    h.Frames(1);
    int frame = 0;
    for (auto _ : state) {
        const float a = static_cast<float>(frame) * 0.2f;
        h.driver.TouchMove(axle.x + 150 * std::cos(a), axle.y + 150 * std::sin(a));
        h.Frames(1);
        ++frame;
    }
    state.SetLabel("turbine pushed every step");
}

void BM_DontTouchGame(benchmark::State& state) {
    MicroHarness h({BuildDontTouchGame});
    h.Enter();
    h.Play();
    for (auto _ : state)
        h.Frames(1);
    state.SetLabel(h.games->GameEnd() ? "lost" : "watching");
}

BENCHMARK(BM_TouchGame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragOutGame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AeolianGame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DontTouchGame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game::testing

BENCHMARK_MAIN();
