#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "game/microgames/touch_game.h"
#include "game/microgames/touchable.h"
#include "game/scenes/microgames_scene.h"
#include "game/session/games.h"
#include "tests/scenes/microgames/microgames_harness.h"

namespace game::testing {
namespace {

MicroGameBuilder HorizontalTouchGame() {
    return [](engine::GameObject& juegos) {
        BuildTouchGame(juegos);
        auto* touch = juegos.Find(TOUCH_GAME_NAME)->GetComponent<TouchGame>();
        touch->enemiesMoveDefaultLeftRightFromThere = true;
    };
}

struct TouchPlay : MicroHarness {
    explicit TouchPlay(MicroGameBuilder builder = BuildTouchGame, int width = 720,
                       int height = 1280)
        : MicroHarness({builder}, width, height) {
        Enter();
        touch = driver.Get(TOUCH_GAME_NAME).GetComponent<TouchGame>();
    }
    // Taps the first shown, unsquashed enemy that is on screen; false when there is none.
    bool TapAnEnemy() {
        for (Touchable* t : touch->Enemies()) {
            if (!t->gameObject().ActiveSelf() || t->Killed()) continue;
            const engine::Vector2 p = ScreenOf(t->gameObject());
            if (p.x < 10 || p.x > 710 || p.y < 10 || p.y > 1270) continue;
            driver.Tap(p.x, p.y);
            return true;
        }
        Frames(1);
        return false;
    }
    int Killed() const {
        int n = 0;
        for (Touchable* t : touch->Enemies())
            n += t->Killed() ? 1 : 0;
        return n;
    }
    TouchGame* touch = nullptr;
};

// The enemies walk in from beside the screen: each appears wholly off it, never cut by its edge
// (also when it was squashed or mirrored the play before), at a height a finger can reach,
// clear of the meters.
TEST(TouchGame, EveryEnemyAppearsWhollyBesideTheScreenAtAReachableHeight) {
    const std::pair<int, int> screens[] = {{720, 1280}, {1080, 2400}, {1200, 1920}};
    for (auto [w, h] : screens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TouchPlay play(BuildTouchGame, w, h);
        play.Play();
        const engine::Rect reach = play.PlayScreenRect();
        // Two plays of the micro-game (rounds one and two): every enemy is squashed as soon as
        // it has appeared, which wins the first.
        std::vector<bool> seen(play.touch->Enemies().size(), false);
        int appeared = 0;
        for (int frame = 0; frame < 60 * 40 && appeared < 30; ++frame) {
            play.Frames(1);
            for (std::size_t i = 0; i < seen.size(); ++i) {
                Touchable* enemy = play.touch->Enemies()[i];
                const bool shown = enemy->gameObject().ActiveSelf();
                if (shown && !seen[i]) {
                    ++appeared;
                    const engine::Rect r = play.ScreenRectOf(enemy->gameObject());
                    EXPECT_TRUE(r.x >= reach.x + reach.width || r.x + r.width <= reach.x)
                        << "enemy " << i << " cut by the side edge at x " << r.x;
                    EXPECT_GE(r.y, reach.y) << "enemy " << i;
                    EXPECT_LE(r.y + r.height, reach.y + reach.height) << "enemy " << i;
                    enemy->DestroyEnemy();
                }
                seen[i] = shown;
            }
        }
        EXPECT_EQ(appeared, 30);
    }
}

TEST(TouchGame, SquashingAllFifteenWinsThroughTheEnergyMeter) {
    TouchPlay play;
    ASSERT_EQ(play.touch->Enemies().size(), 15u);
    play.Play();
    for (int frame = 0; frame < 600 && !play.games->GameEnd(); ++frame)
        play.TapAnEnemy();
    EXPECT_EQ(play.Killed(), 15);
    EXPECT_TRUE(play.games->GameEnd());
    play.Frames(1);
    EXPECT_EQ(play.Points(), 30);
    EXPECT_EQ(play.Lifes(), 3);
}

TEST(TouchGame, SquashedEnemyNeitherMovesReactsNorLoses) {
    TouchPlay play;
    play.Play();
    while (!play.TapAnEnemy()) {
    }
    play.Frames(1);
    Touchable* squashed = nullptr;
    for (Touchable* t : play.touch->Enemies()) {
        if (t->Killed()) squashed = t;
    }
    ASSERT_NE(squashed, nullptr);
    const float energy = play.Energy();
    EXPECT_NEAR(energy, 1.0f / 15.0f, 1e-6f);
    const engine::Vector3 where = squashed->transform().Position();

    // Touching it again adds nothing; it stays put.
    const engine::Vector2 p = play.ScreenOf(squashed->gameObject());
    play.driver.Tap(p.x, p.y);
    play.Frames(30);
    EXPECT_FLOAT_EQ(play.Energy(), energy);
    EXPECT_EQ(squashed->transform().Position(), where);

    // Even on its target it does not lose the micro-game.
    squashed->transform().SetLocalPosition({squashed->target.x, squashed->target.y, where.z});
    play.Frames(5);
    EXPECT_EQ(play.Lifes(), 3);
    EXPECT_FALSE(play.games->GameEnd());
}

TEST(TouchGame, AnEnemyReachingItsTargetLoses) {
    TouchPlay play;
    play.Play();
    play.Seconds(1);
    EXPECT_FALSE(play.games->GameEnd());
    // Untouched enemies walk to the tree (at most 3.5 units a second from the lower sides).
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 9));
    play.Frames(1);
    EXPECT_EQ(play.Lifes(), 2);
    EXPECT_EQ(play.Points(), 0);
}

TEST(TouchGame, HorizontalEnemiesWrapAndKeepCrossing) {
    TouchPlay play(HorizontalTouchGame());
    play.Play();
    Touchable* first = play.touch->Enemies()[0];
    play.Frames(1);
    ASSERT_TRUE(first->gameObject().ActiveSelf());
    int wraps = 0;
    float lastX = first->transform().LocalPosition().x;
    for (int frame = 0; frame < 540; ++frame) {
        play.Frames(1);
        const float x = first->transform().LocalPosition().x;
        if (std::fabs(x - lastX) > 5.0f) ++wraps;  // re-entered at the other side
        lastX = x;
    }
    EXPECT_GE(wraps, 1);
    EXPECT_TRUE(first->gameObject().ActiveSelf());
    EXPECT_EQ(play.Lifes(), 3);  // crossing never loses
}

TEST(TouchGame, WithNeitherModeEnemiesStandStill) {
    TouchPlay play([](engine::GameObject& juegos) {
        BuildTouchGame(juegos);
        juegos.Find(TOUCH_GAME_NAME)->GetComponent<TouchGame>()->enemiesMoveToTargetsFromDown = {};
    });
    play.Play();
    Touchable* first = play.touch->Enemies()[0];
    play.Frames(1);
    ASSERT_TRUE(first->gameObject().ActiveSelf());
    const engine::Vector3 where = first->transform().LocalPosition();
    EXPECT_EQ(where.x, 0.0f);
    play.Seconds(2);
    EXPECT_EQ(first->transform().LocalPosition(), where);
    EXPECT_EQ(play.Lifes(), 3);
}

TEST(TouchGame, PlayedAgainTheSameEnemiesComeBackLookingNew) {
    TouchPlay play;
    play.Play();
    while (!play.TapAnEnemy()) {
    }
    play.Frames(1);
    ASSERT_EQ(play.Killed(), 1);
    Touchable* squashed = nullptr;
    for (Touchable* t : play.touch->Enemies()) {
        if (t->Killed()) squashed = t;
    }
    // Lose this play, then wait for the next one (a new round with the same micro-game).
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 10));
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->CorriendoTiempo(); }, 30));
    ASSERT_TRUE(play.driver.RunUntil([&] { return squashed->gameObject().ActiveSelf(); }, 6));
    EXPECT_FALSE(squashed->Killed());
    EXPECT_EQ(squashed->transform().LocalScale().y, squashed->initialScale.y);
    EXPECT_EQ(std::fabs(squashed->transform().LocalScale().x), squashed->initialScale.x);
}

}  // namespace
}  // namespace game::testing
