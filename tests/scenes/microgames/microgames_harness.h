// A headless session holding real micro-games: the session scene with a main camera, physics,
// a 720 × 1280 screen (or another size) and a seeded random source, driven frame by frame.
#pragma once

#include <string>
#include <vector>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "game/scenes/session_scene.h"

namespace game {
class Games;
}

namespace game::testing {

class MicroHarness {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit MicroHarness(std::vector<MicroGameBuilder> builders, int width = 720,
                          int height = 1280);

    // Shows the session (as the main menu does) and runs until the first micro-game's
    // explanation is up; Play() then skips it as a tap would, and play starts.
    void Enter();
    void Play();
    // Hides the session, as leaving to the main menu does.
    void Leave();

    void Frames(int n) { driver.Frames(n); }
    void Seconds(double s);

    // Screen pixels from the top left of an object's position, as the main camera shows it.
    engine::Vector2 ScreenOf(const engine::GameObject& object) const;
    // The same for a world point.
    engine::Vector2 ScreenOfWorld(engine::Vector3 world) const;

    // The screen rectangle (pixels from the lower left) of a sprite as the main camera draws
    // it, and the one left to the play below the bar and the meters.
    engine::Rect ScreenRectOf(const engine::GameObject& sprite) const;
    engine::Rect PlayScreenRect() const;

    int Lifes() const;
    int Points() const;
    float Energy() const;

    engine::TestDriver driver;
    SessionScene scene;
    Games* games = nullptr;
};

}  // namespace game::testing
