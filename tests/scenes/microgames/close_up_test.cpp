// The losing animations' close-ups: each is laid over its subject, so the subject is seen once,
// larger, and not a second time in the play beside the close-up's band.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/scenes/microgames_scene.h"
#include "game/session/games.h"
#include "game/session/lose_animation.h"
#include "tests/scenes/microgames/microgames_harness.h"

namespace game::testing {
namespace {

struct CloseUpCase {
    MicroGameBuilder builder;
    const char* game;
    const char* subject;  // the losing animation's picture the close-up is about
};

TEST(LosingCloseUp, CoversItsSubjectInThePlaySoItIsSeenOnce) {
    const CloseUpCase cases[] = {{BuildDontTouchGame, DONT_TOUCH_GAME_NAME, "bateriaSacudida"},
                                 {BuildTouchGame, TOUCH_GAME_NAME, "arbolHerido"},
                                 {BuildAeolianGame, AEOLIAN_GAME_NAME, "chispa"}};
    for (const CloseUpCase& c : cases) {
        SCOPED_TRACE(c.game);
        MicroHarness play({c.builder});
        play.Enter();
        play.Play();
        play.games->LostGame();
        play.Frames(3);
        auto* lose = play.driver.Get(c.game).GetComponent<LoseAnimation>();
        ASSERT_NE(lose->deathCam, nullptr);
        ASSERT_TRUE(lose->deathCam->ActiveInHierarchy());
        const engine::GameObject& subject = play.driver.Get(c.subject);
        ASSERT_TRUE(subject.ActiveInHierarchy());

        // Where the main camera draws the subject, in screen pixels from the lower left …
        const engine::Bounds b = subject.GetComponent<engine::SpriteRenderer>()->GetBounds();
        const engine::Camera* main = engine::Camera::Main();
        const engine::Vector3 lo = main->WorldToScreenPoint(b.Min());
        const engine::Vector3 hi = main->WorldToScreenPoint(b.Max());
        // … lies under the close-up's band, which is drawn over the play.
        const engine::Rect r = lose->deathCam->GetComponent<engine::Camera>()->rect;
        const float w = static_cast<float>(engine::Screen::Width());
        const float h = static_cast<float>(engine::Screen::Height());
        EXPECT_GE(lo.x, r.x * w);
        EXPECT_GE(lo.y, r.y * h);
        EXPECT_LE(hi.x, (r.x + r.width) * w);
        EXPECT_LE(hi.y, (r.y + r.height) * h);
        // and the band stays on the screen
        EXPECT_GE(r.x, 0.0f);
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.x + r.width, 1.0f);
        EXPECT_LE(r.y + r.height, 1.0f);
    }
}

}  // namespace
}  // namespace game::testing
