// The session's small parts on a real runtime: texts, the count-up, the lamps, the slide, the
// touch switch and the losing animation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "game/session/colliders_enabler.h"
#include "game/session/explanation_show.h"
#include "game/session/fin_juego_bg.h"
#include "game/session/fin_juego_win_anim.h"
#include "game/session/games.h"
#include "game/session/instruction.h"
#include "game/session/lose_animation.h"
#include "game/session/panel_fin.h"
#include "game/session/restart_position.h"
#include "game/session/win.h"

namespace game {
namespace {

// The length of one step in seconds. The fixed clock and the conversion in Seconds() both use it,
// so they cannot drift apart.
constexpr double FRAME = 1.0 / 60.0;

// Stands for a piece's collider: the touch switch only moves its object between layers.
class Piece : public engine::Component {};

// A runtime at 60 frames a second with one empty scene to build in.
class RuntimeTest : public testing::Test {
protected:
    // The fixed clock moves by one frame for each Step() however long the step really took, so the
    // timings below repeat exactly. The captured log is cleared because one of the tests searches
    // it.
    RuntimeTest() : runtime_(std::make_unique<engine::FixedClock>(FRAME)) {
        engine::Log::SetConsoleEnabled(false);
        engine::Log::ClearCaptured();
        runtime_.RegisterScene("parts", [](engine::Scene&) {});
        runtime_.LoadScene("parts");
    }
    engine::Scene& Scene() { return runtime_.ActiveScene(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Step();
    }
    // Rounds to the nearest frame, as a quotient such as 0.1 / FRAME may fall just under a whole
    // number and cutting it off would lose a frame. So 1.6 s gives 96 frames and 0.04 s gives 2.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s / FRAME))); }

    engine::Runtime runtime_;
};

TEST(SessionTextTest, NumbersAsThePlayerReadsThem) {
    EXPECT_EQ(FloatText(1.0f), "1");
    EXPECT_EQ(FloatText(1.1f), "1.1");
    // The mean of 1.1 and 1.21 is 1.155: the text must be short, without the further digits that
    // float arithmetic leaves behind.
    EXPECT_EQ(FloatText((1.1f + 1.1f * 1.1f) * 0.5f), "1.155");
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, 14.5 gives 14 and 15.5 gives 16.
    // std::round would turn 2.5 into 3.
    const struct {
        float in;
        float out;
    } halves[] = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2}, {14.5f, 14},
                  {15.5f, 16}, {74.6f, 75}, {3.4f, 3}};
    for (const auto& h : halves)
        EXPECT_EQ(RoundHalfEven(h.in), h.out) << h.in;
}

// Points flow from one text to the other: parcial falls from 30 to 0 while total climbs from 60 to
// 90, so their sum stays at 90 apart from rounding.
TEST_F(RuntimeTest, CountUpRunsFromTheWonPointsToTheNewTotal) {
    engine::GameObject& panel = Scene().CreateObject("gameResultWin");
    Win& win = panel.AddComponent<Win>();
    win.parcial = &panel.CreateChild("parcial").AddComponent<engine::Text>();
    win.total = &panel.CreateChild("total").AddComponent<engine::Text>();

    // The arguments are the points won, the new total, the delay before the count and its length
    // in seconds. The starting total is worked out as 90 - 30 = 60, and both texts are written
    // before the first wait.
    win.StartTask(win.PonerPuntajeJuego(30, 90, engine::Wait(0.1f), 3.0f));
    EXPECT_EQ(win.parcial->text, "30");
    EXPECT_EQ(win.total->text, "60");

    // Half way through the count (0.1 s delay + 1.5 s) the smoothstep is at one half.
    Seconds(0.1 + 1.5);
    // Half of 30 is 15, and 60 + 15 is 75. The tolerance of 1 allows for the rounding of the texts
    // and for the frame on which the count begins.
    EXPECT_NEAR(std::stof(win.parcial->text), 15, 1);
    EXPECT_NEAR(std::stof(win.total->text), 75, 1);

    // Now at 3.2 s, just past the end at 0.1 + 3.0 s. The texts must be exact and the task
    // finished.
    Seconds(1.6);
    EXPECT_EQ(win.parcial->text, "0");
    EXPECT_EQ(win.total->text, "90");
    EXPECT_EQ(win.RunningTaskCount(), 0);
}

// Builds three lamps and one light. The two lists run in parallel: index i in both means the same
// lamp, once as the object to hide and once as the renderer to fade.
class LampsTest : public RuntimeTest {
protected:
    LampsTest() {
        engine::GameObject& bg = Scene().CreateObject("badResultBG");
        lamps = &bg.AddComponent<FinJuegoBG>();
        for (int i = 0; i < 3; ++i) {
            engine::GameObject& lamp = bg.CreateChild("lamp" + std::to_string(i));
            lamps->lampForLifes.push_back(&lamp);
            lamps->sRlampForLifes.push_back(&lamp.AddComponent<engine::SpriteRenderer>());
        }
        lamps->sRLuz = &bg.CreateChild("luz").AddComponent<engine::SpriteRenderer>();
    }
    // The number of lives left is also the index of the lamp that goes out: with 2 left it is lamp
    // 2, the last one. One second is enough for the blinking to end.
    void LoseLife(int lifesLeft) {
        lamps->StartTask(lamps->RestingLifes(lifesLeft, 2.1f));
        Seconds(1.0);
    }
    FinJuegoBG* lamps = nullptr;
};

TEST_F(LampsTest, LampsBlinkOutInOrderAndTheLightDims) {
    // Brings lamps and light to their full state before the first life is lost.
    lamps->RestartLights();
    LoseLife(2);
    EXPECT_FALSE(lamps->lampForLifes[2]->ActiveSelf());
    EXPECT_TRUE(lamps->lampForLifes[1]->ActiveSelf());
    // The light's alpha is the share of lives left, here 2 of 3.
    EXPECT_FLOAT_EQ(lamps->sRLuz->color.a, 2.0f / 3.0f);
    LoseLife(1);
    EXPECT_FALSE(lamps->lampForLifes[1]->ActiveSelf());
    EXPECT_FLOAT_EQ(lamps->sRLuz->color.a, 1.0f / 3.0f);
    LoseLife(0);
    EXPECT_FALSE(lamps->lampForLifes[0]->ActiveSelf());
    EXPECT_FLOAT_EQ(lamps->sRLuz->color.a, 0.0f);

    // A new game must undo both effects: the hiding of the lamps and the alpha that the blinking
    // changed.
    lamps->RestartLights();
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(lamps->lampForLifes[i]->ActiveSelf());
        EXPECT_EQ(lamps->sRlampForLifes[i]->color.a, 1.0f);
    }
    EXPECT_EQ(lamps->sRLuz->color.a, 1.0f);
}

TEST_F(LampsTest, BlinkAlternatesAfterAFifthOfTheFeedback) {
    lamps->RestartLights();
    // Started here and not through LoseLife, which would run past the blinking that is to be
    // observed.
    lamps->StartTask(lamps->RestingLifes(2, 2.1f));
    engine::SpriteRenderer* lamp = lamps->sRlampForLifes[2];
    // 24 frames; the two that follow make 26, or 0.433 s, which lies within the first dark step.
    Seconds(0.40);
    EXPECT_EQ(lamp->color.a, 1.0f) << "nothing blinks before 2.1 / 5 s";
    Seconds(0.04);  // 0.44 s: first dark step (0.42 … 0.478)
    EXPECT_FLOAT_EQ(lamp->color.a, 0.1f);
    EXPECT_FLOAT_EQ(lamps->sRLuz->color.a, 2.0f / 3.0f);
    // A step lasts 2.1 / 36, about 0.058 s. The light changes in time with the lamp: dimmed to its
    // new value while the lamp is dark, back at the old one while it is lit.
    Seconds(2.1 / 36);  // second step: lit again, the light back at its old alpha
    EXPECT_EQ(lamp->color.a, 1.0f);
    EXPECT_EQ(lamps->sRLuz->color.a, 1.0f);
}

TEST_F(LampsTest, TooFewLampsLogsAndTouchesNothing) {
    lamps->RestartLights();
    // Three lives left would mean the lamp at index 3, but the last index is 2. The task must log
    // this and stop before it reads past the list.
    lamps->StartTask(lamps->RestingLifes(3, 2.1f));
    Seconds(1.0);
    EXPECT_TRUE(
        engine::Log::Contains("error: there are not enough lamps for the current number of lifes"));
    for (engine::GameObject* lamp : lamps->lampForLifes)
        EXPECT_TRUE(lamp->ActiveSelf());
    EXPECT_EQ(lamps->sRLuz->color.a, 1.0f);
}

TEST_F(RuntimeTest, ExplanationSlidesInStaysAndHidesItselfAfterSevenSeconds) {
    // The positions of the slide are derived from the screen's size, so the size is set before
    // anything is shown.
    engine::Screen::Configure({});
    engine::GameObject& area = Scene().CreateObject("areaExplicacion");
    // Hidden while it is put together, so that the slide does not start before its times are set.
    area.SetActive(false);
    Instruction& instruction = area.AddComponent<Instruction>();
    // One second to slide and five to stay; with another second to slide out this makes the seven
    // of the test's name.
    instruction.TiemposInstruccion(1.0f, 5.0f);
    Frames(1);
    // Shown during a frame's task phase, as the session does it.
    area.SetActive(true);
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    // The resting place is the middle of the screen and the start lies one whole screen height
    // below it, at -height / 2. Half way between the two is therefore y = 0.
    EXPECT_EQ(instruction.center.x, width * 0.5f);
    EXPECT_EQ(instruction.bottom.y, -height * 0.5f);
    // The first step is taken in the frame the area is shown.
    EXPECT_GT(area.transform().Position().y, instruction.bottom.y);

    Seconds(0.5);  // smoothstep(0.5) = 0.5: half way up
    EXPECT_NEAR(area.transform().Position().y, 0.0f, height * 0.03f);
    Seconds(0.6);
    EXPECT_EQ(area.transform().Position().y, instruction.center.y);
    Seconds(4.8);  // 5.9 s: still in view
    EXPECT_TRUE(area.ActiveSelf());
    EXPECT_EQ(area.transform().Position().y, instruction.center.y);
    Seconds(1.0);  // 6.9 s: nearly out
    EXPECT_TRUE(area.ActiveSelf());
    // At 6.9 s the way out is nine tenths through, where the smoothstep stands at 0.972. That
    // gives y = -0.472 of the height, below the limit of -0.45; bottom.y is negative, so being
    // less than nine tenths of it means being close to it.
    EXPECT_LT(area.transform().Position().y, instruction.bottom.y * 0.9f);
    Seconds(0.2);
    EXPECT_FALSE(area.ActiveSelf());
    EXPECT_EQ(area.transform().Position().y, instruction.bottom.y);
}

// The object is visible from the start here, so adding the component already sets the slide going.
TEST_F(RuntimeTest, HidingTheExplanationMidSlideParksItAndRestartsFromTheBottom) {
    engine::GameObject& area = Scene().CreateObject("areaExplicacion");
    Instruction& instruction = area.AddComponent<Instruction>();
    Seconds(0.5);
    area.SetActive(false);
    // Hiding must end the task and also reset the place; otherwise the area would appear half way
    // up when next shown.
    EXPECT_EQ(area.transform().Position(), instruction.bottom);
    EXPECT_EQ(instruction.RunningTaskCount(), 0);
    area.SetActive(true);
    const float firstStep = area.transform().Position().y;
    // Less than a hundredth of the way up: the slide began anew and did not go on from where it
    // was cut off.
    EXPECT_LT(firstStep,
              instruction.bottom.y + (instruction.center.y - instruction.bottom.y) * 0.01f);
}

TEST_F(RuntimeTest, CollidersMoveBetweenTheTwoNamedLayers) {
    engine::GameObject& game = Scene().CreateObject("microGame");
    CollidersEnabler& enabler = game.AddComponent<CollidersEnabler>();
    auto piece = [&](const char* name) { return &game.CreateChild(name).AddComponent<Piece>(); };
    engine::Component* fixed = piece("fixed");
    engine::Component* removed = piece("removed");
    engine::Component* spawned = piece("spawned");
    // The empty entry must be passed over when the layers are changed.
    enabler.colliders = {fixed, nullptr, removed};

    enabler.EnableColliders(false);
    const int ignore = engine::Layers::NameToLayer("Ignore Raycast");
    const int touchable = engine::Layers::NameToLayer("Default");
    EXPECT_EQ(fixed->gameObject().Layer(), ignore);
    // Joins while touches are off, and must be switched on with the rest. The piece removed next
    // is on the ignored layer at that moment and so stays there.
    enabler.AddCollider(spawned);
    enabler.RemoveCollider(removed);
    enabler.RemoveCollider(removed);  // not in the list any more: nothing changes
    enabler.EnableColliders(true);
    EXPECT_EQ(fixed->gameObject().Layer(), touchable);
    EXPECT_EQ(spawned->gameObject().Layer(), touchable);
    EXPECT_EQ(removed->gameObject().Layer(), ignore) << "a removed collider keeps its layer";
}

TEST_F(RuntimeTest, ExplanationShowWritesTitleAsSetAndSubtitleUpperCased) {
    engine::GameObject& game = Scene().CreateObject("microGame");
    ExplanationShow& show = game.AddComponent<ExplanationShow>();
    show.tituloExplicacion = "¡Aplástalos!";
    show.subtituloExplicacion = "toca los bichos antes de que lleguen al árbol";
    engine::Text& title = Scene().CreateObject("title").AddComponent<engine::Text>();
    engine::Text& subtitle = Scene().CreateObject("subtitle").AddComponent<engine::Text>();
    // The two texts must be handed over before ShowExplanation writes to them.
    show.ExplanationTexts(&title, &subtitle);
    show.ShowExplanation(5.0f);
    EXPECT_EQ(title.text, "¡Aplástalos!");
    // The accented á must become Á as well, so upper-casing letter by letter in ASCII would not
    // do.
    EXPECT_EQ(subtitle.text, "TOCA LOS BICHOS ANTES DE QUE LLEGUEN AL ÁRBOL");
}

TEST_F(RuntimeTest, RandomWinBackgroundPicksEveryChildAboutEqually) {
    engine::GameObject& bg = Scene().CreateObject("gameResultWinBG");
    for (int i = 0; i < 4; ++i)
        bg.CreateChild("anim" + std::to_string(i));
    Fin_Juego_Win_Anim& anims = bg.AddComponent<Fin_Juego_Win_Anim>();
    // The first round is not left to chance: it shows the first child.
    anims.ShowFirstRoundAnim();
    EXPECT_TRUE(bg.Child(0)->ActiveSelf());
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(bg.Child(i)->ActiveSelf());

    int counts[4] = {};
    for (int draw = 0; draw < 4000; ++draw) {
        anims.ShowRandomAnim();
        // Counts the visible children after each draw: the one shown before must be hidden again,
        // even when the same one is drawn twice running.
        int shown = 0;
        for (int i = 0; i < 4; ++i) {
            if (bg.Child(i)->ActiveSelf()) {
                ++counts[i];
                ++shown;
            }
        }
        ASSERT_EQ(shown, 1);
    }
    // 4000 draws over four children give 1000 each on average, with a standard deviation of about
    // 27. The margin of 150 is more than five of these, so an even choice hardly ever fails.
    for (int count : counts)
        EXPECT_NEAR(count, 1000, 150);
}

TEST_F(RuntimeTest, TreeLineShowsOnlyWithBothTexts) {
    engine::GameObject& fin = Scene().CreateObject("gameOver");
    Panel_fin& panel = fin.AddComponent<Panel_fin>();
    panel.fondoTextArboles = &fin.CreateChild("fondoTextArboles");
    panel.numArboles = &fin.CreateChild("numArboles").AddComponent<engine::Text>();
    panel.textArboles = &fin.CreateChild("textArboles").AddComponent<engine::Text>();

    panel.PonerArboles("árboles", "5");
    EXPECT_TRUE(panel.fondoTextArboles->ActiveSelf());
    EXPECT_EQ(panel.numArboles->text, "5");
    EXPECT_EQ(panel.textArboles->text, "árboles");
    // The number is still given, but without its label all three parts must go, the number
    // included.
    panel.PonerArboles(std::nullopt, "5");
    EXPECT_FALSE(panel.fondoTextArboles->ActiveSelf());
    EXPECT_FALSE(panel.numArboles->gameObject().ActiveSelf());
    EXPECT_FALSE(panel.textArboles->gameObject().ActiveSelf());
}

TEST_F(RuntimeTest, MovedPieceIsBackInPlaceOnceHidden) {
    engine::GameObject& piece = Scene().CreateObject("pieza");
    piece.transform().SetPosition({1.0f, 2.0f, 0.0f});
    // The component takes the place the object has now, so it must be added after the first move
    // and before the second.
    piece.AddComponent<RestartPosition>();
    piece.transform().SetPosition({4.0f, -3.0f, 0.0f});
    piece.SetActive(false);
    EXPECT_EQ(piece.transform().Position(), (engine::Vector3{1.0f, 2.0f, 0.0f}));
}

// A losing animation with a close-up camera and objects hidden while it plays.
class LoseAnimationTest : public RuntimeTest {
protected:
    LoseAnimationTest() {
        game = &Scene().CreateObject("microGame");
        // Hidden while it is built, so that the components first become active with all their
        // fields set.
        game->SetActive(false);
        enabler = &game->AddComponent<CollidersEnabler>();
        engine::GameObject& piece = game->CreateChild("piece");
        enabler->colliders.push_back(&piece.AddComponent<Piece>());
        lose = &game->AddComponent<LoseAnimation>();
        lose->obj = &game->CreateChild("animado");
        lose->obj->AddComponent<engine::Animator>().controller = Controller(1.5f);
        lose->hideObjsOnAnim = {&game->CreateChild("tapado")};
        // Lies outside the game's object, so hiding the game does not hide it; the component has
        // to do that.
        lose->hideOnDisable = {&Scene().CreateObject("marco")};
        cam = &game->CreateChild("cam");
        // The camera is marked by its tag alone. The fixture does not assign lose->deathCam, and
        // the first test checks that it was found.
        cam->SetTag("deathCam");
        cam->SetActive(false);
    }
    // Builds a controller with a single state whose clip has the given length; that length is what
    // DisplayAnimation is expected to return.
    static std::shared_ptr<const engine::AnimatorController> Controller(float length) {
        auto clip = std::make_shared<engine::AnimationClip>();
        clip->name = "lose";
        clip->length = length;
        auto controller = std::make_shared<engine::AnimatorController>();
        controller->states.push_back({"lose", clip, 1.0f, ""});
        return controller;
    }
    engine::GameObject* game = nullptr;
    CollidersEnabler* enabler = nullptr;
    LoseAnimation* lose = nullptr;
    engine::GameObject* cam = nullptr;
};

TEST_F(LoseAnimationTest, PlaysForItsLengthAndPutsEverythingBackWhenHidden) {
    game->SetActive(true);
    // Showing the game hides the object to be animated until the animation is asked for.
    EXPECT_FALSE(lose->obj->ActiveSelf());
    EXPECT_TRUE(lose->hideOnDisable[0]->ActiveSelf());
    EXPECT_EQ(lose->deathCam, cam);

    // The length is returned to the caller, and the same call swaps the visible objects and turns
    // touches off.
    EXPECT_FLOAT_EQ(lose->DisplayAnimation(), 1.5f);
    EXPECT_TRUE(lose->obj->ActiveSelf());
    EXPECT_TRUE(cam->ActiveSelf());
    EXPECT_FALSE(lose->hideObjsOnAnim[0]->ActiveSelf());
    EXPECT_EQ(enabler->colliders[0]->gameObject().Layer(),
              engine::Layers::NameToLayer("Ignore Raycast"));
    EXPECT_TRUE(lose->IsInvoking("StopAnim"));
    // 91 frames, the first whole frame after the clip's 1.5 s, by which time the scheduled
    // StopAnim has run.
    Seconds(1.52);
    EXPECT_FALSE(lose->IsInvoking("StopAnim"));
    EXPECT_FALSE(lose->animator->IsPlaying());

    game->SetActive(false);
    EXPECT_FALSE(lose->obj->ActiveSelf());
    EXPECT_FALSE(cam->ActiveSelf());
    // ActiveSelf tells the object's own flag, so it can be true although the parent is hidden: the
    // object will be seen when the game is next shown.
    EXPECT_TRUE(lose->hideObjsOnAnim[0]->ActiveSelf());
    EXPECT_FALSE(lose->hideOnDisable[0]->ActiveSelf());
    EXPECT_FALSE(lose->animator->Enabled());
    // Touches are given back here too, so that a game shown again can be played.
    EXPECT_EQ(enabler->colliders[0]->gameObject().Layer(), engine::Layers::NameToLayer("Default"));
}

TEST_F(LoseAnimationTest, KeptObjectStaysShownAndNoObjectMeansNoAnimation) {
    // Must be set before the game is shown, since that is when the object would otherwise be
    // hidden.
    lose->noEsconderObjAlNoAnimar = true;
    game->SetActive(true);
    EXPECT_TRUE(lose->obj->ActiveSelf());
    lose->DisplayAnimation();
    EXPECT_TRUE(lose->obj->ActiveSelf());
    game->SetActive(false);
    EXPECT_TRUE(lose->obj->ActiveSelf());

    // With no object to animate the length is 0, so the caller has nothing to wait for.
    engine::GameObject& plain = Scene().CreateObject("plainGame");
    plain.AddComponent<CollidersEnabler>();
    LoseAnimation& none = plain.AddComponent<LoseAnimation>();
    EXPECT_EQ(none.DisplayAnimation(), 0.0f);
}

}  // namespace
}  // namespace game
