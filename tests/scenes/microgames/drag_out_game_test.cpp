#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "game/microgames/drag_out_game.h"
#include "game/microgames/dragged.h"
#include "game/scenes/microgames_scene.h"
#include "game/session/games.h"
#include "tests/scenes/microgames/microgames_harness.h"

namespace game::testing {
namespace {

struct DragPlay : MicroHarness {
    explicit DragPlay(MicroGameBuilder builder = BuildDragOutGame, int width = 720,
                      int height = 1280)
        : MicroHarness({builder}, width, height) {
        Enter();
        drag = driver.Get(DRAG_OUT_GAME_NAME).GetComponent<DragOutGame>();
    }
    int Shown() const {
        int n = 0;
        for (Dragged* d : drag->Pieces())
            n += d->gameObject().ActiveSelf() ? 1 : 0;
        return n;
    }
    // Flicks whichever piece is shown off the screen until none is left (pieces may lie on top
    // of each other).
    void ClearAll() {
        for (int tries = 0; tries < 40 && Shown() > 0; ++tries) {
            for (Dragged* piece : drag->Pieces()) {
                if (!piece->gameObject().ActiveSelf()) continue;
                Flick(*piece, 150);
                break;
            }
            Frames(5);
        }
    }
    // Grabs a piece, drags it `dx` pixels to the right and lets go.
    void Flick(Dragged& piece, float dx) {
        const engine::Vector2 p = ScreenOf(piece.gameObject());
        driver.TouchDown(p.x, p.y);
        Frames(1);
        driver.TouchMove(p.x + dx, p.y);
        Frames(1);
        driver.TouchUp();
        Frames(1);
    }
    DragOutGame* drag = nullptr;
};

TEST(DragOutGame, EveryPieceFlickedOffScreenWins) {
    DragPlay play;
    play.Play();
    play.Frames(10);  // they appear within the first frames
    ASSERT_EQ(play.Shown(), 8);
    play.ClearAll();
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 2));
    EXPECT_EQ(play.Shown(), 0);
    play.Frames(1);
    EXPECT_EQ(play.Points(), 30);
    EXPECT_EQ(play.Lifes(), 3);
}

TEST(DragOutGame, OnlyTheFirstFingerGrabs) {
    DragPlay play;
    play.Play();
    play.Frames(10);
    Dragged& piece = *play.drag->Pieces()[0];
    const engine::Vector3 before = piece.transform().Position();
    const engine::Vector2 p = play.ScreenOf(piece.gameObject());
    play.driver.TouchDown(5, 5, 0);  // a first finger on an empty corner
    play.Frames(1);
    play.driver.TouchDown(p.x, p.y, 1);
    play.Frames(1);
    play.driver.TouchMove(p.x + 100, p.y + 100, 1);
    play.Frames(2);
    EXPECT_FALSE(piece.Touched());
    EXPECT_NEAR(piece.transform().Position().x, before.x, 0.01f);
    EXPECT_NEAR(piece.transform().Position().y, before.y, 0.01f);
}

// The piece follows the finger and is thrown the way the finger last moved: left, down, or,
// let go without moving (a tap, a grab held still), nowhere.
TEST(DragOutGame, DraggedPieceFollowsTheFingerAndIsThrownOnlyTheWayTheFingerMoved) {
    DragPlay play;
    play.Play();
    play.Frames(10);
    Dragged& piece = *play.drag->Pieces()[0];
    auto* rb = piece.gameObject().GetComponent<engine::Rigidbody2D>();

    const engine::Vector2 a = play.ScreenOf(piece.gameObject());
    play.driver.TouchDown(a.x, a.y);
    play.Frames(1);
    ASSERT_TRUE(piece.Touched());
    play.driver.TouchMove(a.x - 40, a.y + 30);
    play.Frames(1);
    const engine::Vector2 b = play.ScreenOf(piece.gameObject());
    EXPECT_NEAR(b.x, a.x - 40, 0.5f);  // its centre is under the finger
    EXPECT_NEAR(b.y, a.y + 30, 0.5f);
    play.driver.TouchUp();
    play.Frames(3);
    // alone on the screen: no other piece to bump into
    for (Dragged* other : play.drag->Pieces())
        if (other != &piece) other->gameObject().SetActive(false);

    struct Release {
        const char* what;
        engine::Vector2 move;  // screen pixels from the top left; none: a tap
        int signX, signY;      // of the piece's velocity (world y grows upwards)
    };
    const Release releases[] = {
        {"a tap", {0, 0}, 0, 0},
        {"a short flick to the left", {-6, 0}, -1, 0},
        {"a short flick down", {0, 6}, 0, -1},
        {"a flick up and right", {30, -20}, 1, 1},
    };
    for (const Release& r : releases) {
        SCOPED_TRACE(r.what);
        piece.transform().SetPosition({0, 0, piece.transform().Position().z});
        rb->SetVelocity({0, 0});
        play.Frames(1);
        const engine::Vector2 c = play.ScreenOf(piece.gameObject());
        play.driver.TouchDown(c.x, c.y);
        play.Frames(1);
        EXPECT_TRUE(piece.Touched());
        if (r.move.x != 0 || r.move.y != 0) {
            play.driver.TouchMove(c.x + r.move.x, c.y + r.move.y);
            play.Frames(1);
        }
        play.driver.TouchUp();
        play.Frames(3);  // the release, then a physics step or two
        const engine::Vector2 v = rb->Velocity();
        auto sign = [](float f) { return f > 1e-3f ? 1 : (f < -1e-3f ? -1 : 0); };
        EXPECT_EQ(sign(v.x), r.signX) << v.x;
        EXPECT_EQ(sign(v.y), r.signY) << v.y;
        EXPECT_TRUE(piece.gameObject().ActiveSelf());
    }
}

TEST(DragOutGame, PiecesPassThroughEachOtherAndGetTheirDragBackInsideTheArea) {
    DragPlay play;
    play.Play();
    play.Frames(10);
    Dragged& piece = *play.drag->Pieces()[0];
    Dragged& other = *play.drag->Pieces()[1];
    auto* rb = piece.gameObject().GetComponent<engine::Rigidbody2D>();
    const engine::Collider2D* a = piece.gameObject().GetComponent<engine::Collider2D>();
    const engine::Collider2D* b = other.gameObject().GetComponent<engine::Collider2D>();
    EXPECT_TRUE(engine::Physics2D::World().IsPairIgnored(a->Shape(), b->Shape()));

    const float drag = rb->Drag();
    ASSERT_GT(drag, 0.0f);
    piece.transform().SetPosition({3.3f, 0, 0});  // beyond the play area, still on screen
    play.Frames(3);
    EXPECT_EQ(rb->Drag(), 0.0f);
    EXPECT_TRUE(piece.gameObject().ActiveSelf());
    piece.transform().SetPosition({0, 0, 0});
    play.Frames(3);
    EXPECT_EQ(rb->Drag(), drag);
}

// The pieces are reused: each appearance starts them at rest with their own drag, however the
// last one left them (flicked away at speed, drag switched off outside the play area).
TEST(DragOutGame, PiecesComeBackAtRestInTheNextRoundAndTheNextGame) {
    DragPlay play;
    const float sceneDrag =
        play.drag->Pieces()[0]->gameObject().GetComponent<engine::Rigidbody2D>()->drag;
    auto expectAtRestAndUnwon = [&](const char* when) {
        SCOPED_TRACE(when);
        play.Seconds(0.5);  // no touch
        EXPECT_FALSE(play.games->GameEnd());
        EXPECT_EQ(play.Shown(), 8);
        for (Dragged* piece : play.drag->Pieces()) {
            auto* rb = piece->gameObject().GetComponent<engine::Rigidbody2D>();
            EXPECT_FALSE(piece->OnBorderOfScreen());
            EXPECT_EQ(rb->Drag(), sceneDrag);
            EXPECT_LT(std::fabs(rb->Velocity().x) + std::fabs(rb->Velocity().y), 1e-3f);
        }
    };
    play.Play();
    play.Frames(10);
    play.ClearAll();
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 2));
    // The only micro-game comes again in the next round, with no explanation.
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->CorriendoTiempo(); }, 15));
    play.Frames(2);
    expectAtRestAndUnwon("next round");

    play.ClearAll();
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 2));
    play.Leave();
    play.Enter();
    play.Play();
    play.Frames(2);
    expectAtRestAndUnwon("next game");
}

// Phones of every common shape: every piece starts wholly on the screen and clear of the
// meters, where a finger can take it.
TEST(DragOutGame, EveryPieceStartsWhollyWithinReachOnEveryScreen) {
    const std::pair<int, int> screens[] = {{720, 1280}, {480, 854}, {1080, 2400}, {1200, 1920}};
    for (auto [w, h] : screens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        DragPlay play(BuildDragOutGame, w, h);
        for (int game = 0; game < 3; ++game) {
            if (game > 0) {
                play.Leave();
                play.Enter();
            }
            play.Play();
            play.Frames(10);
            ASSERT_EQ(play.Shown(), 8);
            const engine::Rect reach = play.PlayScreenRect();
            for (Dragged* piece : play.drag->Pieces()) {
                const engine::Rect r = play.ScreenRectOf(piece->gameObject());
                EXPECT_GE(r.x, reach.x);
                EXPECT_GE(r.y, reach.y);
                EXPECT_LE(r.x + r.width, reach.x + reach.width);
                EXPECT_LE(r.y + r.height, reach.y + reach.height) << "under the meters";
            }
        }
    }
}

MicroGameBuilder RisingDragOutGame() {
    return [](engine::GameObject& juegos) {
        BuildDragOutGame(juegos);
        engine::GameObject& game = *juegos.Find(DRAG_OUT_GAME_NAME);
        // A target up and to the right of every starting point.
        engine::GameObject& goal = game.CreateChild("meta");
        goal.transform().SetLocalPosition({3.4f, 5.0f, 0.0f});
        auto* drag = game.GetComponent<DragOutGame>();
        drag->enemiesMoveFromDown = true;
        drag->targets = {&goal};
        drag->createEnemiesVeryFast = false;
    };
}

TEST(DragOutGame, RisingPieceBelowAndLeftOfItsTargetLosesOnlyOnArrival) {
    DragPlay play(RisingDragOutGame());
    play.Play();
    play.Seconds(1);
    EXPECT_FALSE(play.games->GameEnd()) << "a piece below and left of its target has not arrived";
    EXPECT_EQ(play.Lifes(), 3);
    for (Dragged* piece : play.drag->Pieces())
        piece->speed = 30.0f;
    ASSERT_TRUE(play.driver.RunUntil([&] { return play.games->GameEnd(); }, 2));
    play.Frames(1);
    EXPECT_EQ(play.Lifes(), 2);
}

}  // namespace
}  // namespace game::testing
