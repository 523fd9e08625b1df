/*
 * Plays the battery micro-game, which is won by leaving the device alone until time runs out and
 * lost by a tap or a tilt. StillPlay enters with the device held steady; Play then ends the
 * explanation, and only after that do touches and movement count.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "game/scenes/microgames_scene.h"
#include "game/session/games.h"
#include "tests/scenes/microgames/microgames_harness.h"

namespace game::testing {
namespace {

struct StillPlay : MicroHarness {
    StillPlay() : MicroHarness({BuildDontTouchGame}) {
        // The tilt is set before entering, so the game never sees another starting position.
        driver.Tilt({0, 0, -1});
        Enter();
    }
    void TapBattery() {
        const engine::Vector2 p = ScreenOf(driver.Get("bateria"));
        driver.Tap(p.x, p.y);
    }
};

TEST(DontTouchGame, WonWhenTheTimeRunsOut) {
    StillPlay play;
    play.Play();
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 11));
    play.Frames(1);
    EXPECT_EQ(play.Points(), 30);
    EXPECT_EQ(play.Lifes(), 3);
}

TEST(DontTouchGame, TouchLosesInPlayButNotDuringTheExplanation) {
    StillPlay play;
    play.TapBattery();
    play.Frames(5);
    EXPECT_FALSE(play.games->GameEnd());
    play.Play();
    play.TapBattery();
    play.Frames(2);
    EXPECT_TRUE(play.games->GameEnd());
    play.Frames(1);
    EXPECT_EQ(play.Lifes(), 2);
}

TEST(DontTouchGame, MovingTheDeviceBeyondTheThresholdLoses) {
    struct Case {
        float dx;
        bool loses;
    };
    // The steps of 0.025 and 0.026 close in on the limit from both sides, and -0.03 shows that
    // direction doesn't matter.
    for (const Case c : {Case{0.025f, false}, Case{0.026f, true}, Case{-0.03f, true}}) {
        StillPlay play;
        play.Play();
        play.Frames(2);
        play.driver.Tilt({c.dx, 0, -1});
        play.Frames(3);
        EXPECT_EQ(play.games->GameEnd(), c.loses) << c.dx;
    }
}

TEST(DontTouchGame, TakesAFreshReferenceAfterAPause) {
    StillPlay play;
    play.Play();
    play.Frames(2);
    play.games->ClickPause();
    play.Frames(2);
    play.driver.Tilt({0.4f, 0.3f, -0.8f});  // picked up during the pause
    play.Frames(2);
    play.games->BackToGame();
    play.Frames(10);
    EXPECT_FALSE(play.games->GameEnd());
    // Only y changes, by 0.1 from the position held on resuming.
    play.driver.Tilt({0.4f, 0.4f, -0.8f});
    play.Frames(2);
    EXPECT_TRUE(play.games->GameEnd());
}

}  // namespace
}  // namespace game::testing
