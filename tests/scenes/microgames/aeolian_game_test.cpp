#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigidbody_2d.h"
#include "game/microgames/rotated.h"
#include "game/scenes/microgames_scene.h"
#include "game/session/games.h"
#include "tests/scenes/microgames/microgames_harness.h"

namespace game::testing {
namespace {

struct TurbinePlay : MicroHarness {
    TurbinePlay() : MicroHarness({BuildAeolianGame}) {
        Enter();
        rotated = driver.Get("aspas").GetComponent<Rotated>();
        rb = driver.Get("aspas").GetComponent<engine::Rigidbody2D>();
    }
    // Spins freely at `degreesPerSecond` (no drag, so the speed holds).
    void Spin(float degreesPerSecond) {
        rb->angularDrag = 0;
        rb->ApplySettings();
        rb->SetAngularVelocity(degreesPerSecond);
    }
    Rotated* rotated = nullptr;
    engine::Rigidbody2D* rb = nullptr;
};

TEST(AeolianGame, ThresholdGrowsByAThirdAtEveryStartOfAGameAndStartsAfreshInTheNext) {
    TurbinePlay play;
    play.Play();
    std::vector<float> thresholds{play.rotated->minAngularSpeedForPoints};
    // Every play is lost by the time limit; each new start raises the threshold again.
    while (thresholds.size() < 3 &&
           play.driver.RunUntil(
               [&] { return play.rotated->minAngularSpeedForPoints != thresholds.back(); }, 60)) {
        thresholds.push_back(play.rotated->minAngularSpeedForPoints);
    }
    ASSERT_EQ(thresholds.size(), 3u);
    EXPECT_FLOAT_EQ(thresholds[0], 104.0f);
    EXPECT_FLOAT_EQ(thresholds[1], 135.2f);
    EXPECT_FLOAT_EQ(thresholds[2], 175.76f);

    // The next game starts again from the scene's value.
    play.Leave();
    play.Enter();
    play.Play();
    EXPECT_FLOAT_EQ(play.rotated->minAngularSpeedForPoints, 104.0f);
}

TEST(AeolianGame, EnergyOnlyStrictlyAboveTheThresholdInEitherDirection) {
    TurbinePlay play;
    play.Play();
    play.Spin(90);
    play.Frames(1);
    // Exactly at the threshold: the body's own figure is the threshold.
    play.rotated->minAngularSpeedForPoints = std::fabs(play.rb->AngularVelocity());
    play.Seconds(2);  // five checks, one every 0.4 s
    EXPECT_FLOAT_EQ(play.Energy(), 0.0f);

    play.Spin(-200);  // the other way round counts too
    play.Seconds(1.2);
    EXPECT_NEAR(play.Energy(), 0.3f, 1e-5f);
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 4));
    play.Frames(1);
    EXPECT_EQ(play.Points(), 30);  // ten checks above filled the meter
}

TEST(AeolianGame, HoldingTheFingerKeepsPushing) {
    TurbinePlay play;
    play.Play();
    const engine::Vector2 axle = play.ScreenOf(play.driver.Get("aspas"));
    play.driver.TouchDown(axle.x + 120, axle.y);
    play.Frames(1);
    ASSERT_TRUE(play.rotated->Touched());
    play.driver.TouchMove(axle.x + 120, axle.y - 20);  // upwards on the right: anticlockwise
    play.Frames(1);
    play.Frames(1);
    const float early = play.rb->AngularVelocity();
    play.Frames(10);  // the finger rests
    EXPECT_GT(early, 0.0f);
    EXPECT_GT(play.rb->AngularVelocity(), early);
    play.driver.TouchUp();
    play.Frames(1);
    EXPECT_FALSE(play.rotated->Touched());
}

// The turbine is reused: spun fast at the end of one play, it is at rest at its next
// appearance (the next round, the next game) and earns nothing without a touch.
TEST(AeolianGame, TheTurbineComesBackAtRestInTheNextRoundAndTheNextGame) {
    TurbinePlay play;
    auto expectAtRestAndUnwon = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(play.rb->AngularVelocity(), 0.0f);
        play.Seconds(2);  // no touch: five checks
        EXPECT_FLOAT_EQ(play.Energy(), 0.0f);
        EXPECT_FALSE(play.games->GameEnd());
    };
    play.Play();
    play.Spin(2000);
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 15));
    // The only micro-game comes again in the next round, with no explanation.
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->CorriendoTiempo(); }, 15));
    expectAtRestAndUnwon("next round");

    play.Spin(2000);
    play.Leave();
    play.Enter();
    play.Play();
    expectAtRestAndUnwon("next game");
}

TEST(AeolianGame, PauseStopsThePhysicsAndTheChecks) {
    TurbinePlay play;
    play.Play();
    play.Spin(500);
    play.Frames(1);
    play.games->ClickPause();
    play.Frames(1);
    const float spin = play.rb->AngularVelocity();
    const float angle = play.driver.Get("aspas").transform().EulerAngles().z;
    play.Seconds(3);
    EXPECT_EQ(play.rb->AngularVelocity(), spin);
    EXPECT_EQ(play.driver.Get("aspas").transform().EulerAngles().z, angle);
    EXPECT_FLOAT_EQ(play.Energy(), 0.0f);
    play.games->BackToGame();
    play.Seconds(0.5);
    EXPECT_GT(play.Energy(), 0.0f);
}

}  // namespace
}  // namespace game::testing
