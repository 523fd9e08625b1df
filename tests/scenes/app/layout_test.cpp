// Every screen and popup of the game at the screen shapes of today's phones and tablets,
// checked with the script driver's check-layout: nothing a player needs off screen or under
// another control, every text inside its box. The same scripts run at each size of the table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/app/sdl/sdl_app_host.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/microgames/camera_extensions.h"
#include "tests/support/headless_game.h"
#include "tests/support/screen_look.h"

namespace game {
namespace {

using test_support::ScreenSize;

// Each check-layout on a portrait phone also checks that every text is drawn at 14 px or more.
class EveryScreenShape : public test_support::GameAtScreenSize {
protected:
    void Play(const std::string& script) {
        GameAtScreenSize::Play(test_support::WithTextSizeChecks(script, GetParam()));
    }
};

TEST_P(EveryScreenShape, TheMenusAndTheAccountPopups) {
    // No service runs: the registration ends in the error dialog.
    Play(
        "wait-until-shown mainMenu 15\n"
        "wait-until-shown popupBienvenida 5\n"
        "wait 1\n"
        "check-layout\n");
    // buttons side by side caption alike: the longest caption is no smaller than the others
    engine::Runtime& rt = host->GetRuntime();
    auto expectAlike = [&](std::vector<const char*> captions) {
        const int first = test_support::DrawnTextSize(rt, captions[0]);
        EXPECT_GT(first, 0) << captions[0];
        for (const char* other : captions)
            EXPECT_EQ(test_support::DrawnTextSize(rt, other), first)
                << captions[0] << " / " << other;
    };
    expectAlike(
        {"ClickLoginLogoutBD/Text", "popupBienvenida/ClickOnFB/Text", "SeguirSinCuenta/Text"});
    Play(
        "click CerrarBienvenida\n"
        "wait 0.5\n"
        "check-layout\n"
        "click ClickSettings\n"
        "wait 1\n"
        "check-layout\n"
        "click settings/ClickBackToMain\n"
        "wait 1\n"
        "click ClickCredits\n"
        "wait 1\n"
        "check-layout\n"
        "click creditos/ClickBackToMain\n"
        "wait 1\n"
        "click ClickToLeaderboards\n"
        "wait 2\n"
        "check-layout\n"
        "expect-text leaderboards/ShareOnTwitter/Text Tuitear\n"
        "click VerTabClanes\n"
        "wait 2\n"
        "check-layout\n"
        "click VerTabMiClan\n"
        "wait 2\n"
        "check-layout\n"
        "click btnIngresar_leaderboards\n"
        "wait 1\n"
        "check-layout\n"
        "type popupRegistroLogin/nombre Maximiliano Alejandro de la Cruz\n"
        "type popupRegistroLogin/apellido Fernández-Villalobos\n"
        "type popupRegistroLogin/email maximiliano.alejandro.fernandez@example.com\n"
        "wait 0.5\n"
        "check-layout\n");
    expectAlike({"registroBtn/Text", "loginBtn/Text"});
    Play(
        "click registroBtn\n"
        "wait-until-shown popupSimple 10\n"
        "wait 1\n"
        "check-layout\n"
        "click popupSimple/Cerrar\n"
        "frames 2\n");
    // The popups a service answers bring (the terms before a registration, the loading
    // indicator, the connection notice), each shown alone over the leaderboard screen.
    engine::Runtime& runtime = host->GetRuntime();
    runtime.Find("popupRegistroLogin")->SetActive(false);
    for (const char* popup : {"popupTerminos", "feedback_loading", "feedback_error_conexion"}) {
        runtime.Find(popup)->SetActive(true);
        Play("frames 20\ncheck-layout\n");
        runtime.Find(popup)->SetActive(false);
    }
}

// The loading screen's night and hill reach every edge of the screen: on a tall phone the view
// is longer than the picture was drawn for, which left the camera's plain colour in a band
// across the bottom. The hill at the bottom edge has the colour it has just above.
TEST_P(EveryScreenShape, TheLoadingScreensPictureCoversTheScreen) {
    engine::Runtime& runtime = host->GetRuntime();
    for (int frame = 0; frame < 600 && !runtime.Find("logo"); ++frame)
        host->StepFrame();
    ASSERT_NE(runtime.Find("logo"), nullptr) << "the loading screen";
    host->StepFrame();
    engine::Result<test_support::Frame> drawn = test_support::DrawFrame();
    ASSERT_TRUE(drawn) << drawn.error;
    const auto w = static_cast<float>(drawn.value.width);
    const auto h = static_cast<float>(drawn.value.height);
    // across the middle third, where the hill is highest and no tree has grown yet
    const engine::Color bottom =
        test_support::Dominant(drawn.value, {w / 3, h * 0.98f, w / 3, h * 0.02f});
    const engine::Color hill =
        test_support::Dominant(drawn.value, {w / 3, h * 0.88f, w / 3, h * 0.02f});
    EXPECT_NEAR(bottom.r, hill.r, 0.02f);
    EXPECT_NEAR(bottom.g, hill.g, 0.02f);
    EXPECT_NEAR(bottom.b, hill.b, 0.02f);
}

// The moon of the menus' night lies clear of every title, text and button of the screens drawn
// over it, on every screen shape: the menu, the settings, the credits and the game over (the
// leaderboard screen, whose buttons reach the top, hides it).
TEST_P(EveryScreenShape, NoTextOrButtonLiesOverTheMoon) {
    engine::Runtime& runtime = host->GetRuntime();
    // the moon's disc in top-left window pixels: a third of its picture across
    auto disc = [&](engine::GameObject& moon) {
        engine::Rect r;
        if (!engine::WidgetScreenRect(moon, &r)) {
            const auto* sprite = moon.GetComponent<engine::SpriteRenderer>();
            const engine::Bounds b = sprite->GetBounds();
            const engine::Vector3 lo = engine::Camera::Main()->WorldToScreenPoint(b.Min());
            const engine::Vector3 hi = engine::Camera::Main()->WorldToScreenPoint(b.Max());
            r = {lo.x + static_cast<float>(engine::Screen::StageX()),
                 static_cast<float>(engine::Screen::Height()) - hi.y, hi.x - lo.x, hi.y - lo.y};
        }
        const float side = r.width * 0.32f;
        return engine::Rect{r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
    };
    auto expectClear = [&](const char* screen, engine::GameObject& moon) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(moon.ActiveInHierarchy());
        const engine::Rect d = disc(moon);
        std::vector<engine::GameObject*> widgets;
        for (engine::Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
            for (engine::GameObject* root : scene->Roots()) {
                std::vector<engine::Text*> texts;
                root->GetComponentsInChildren<engine::Text>(texts);
                for (engine::Text* t : texts)
                    if (!t->text.empty() && t->color.a > 0) widgets.push_back(&t->gameObject());
                std::vector<engine::Button*> buttons;
                root->GetComponentsInChildren<engine::Button>(buttons);
                for (engine::Button* b : buttons)
                    widgets.push_back(&b->gameObject());
            }
        for (engine::GameObject* w : widgets) {
            engine::Rect r;
            if (!engine::WidgetScreenRect(*w, &r)) continue;
            const bool apart = r.x + r.width <= d.x || d.x + d.width <= r.x ||
                               r.y + r.height <= d.y || d.y + d.height <= r.y;
            EXPECT_TRUE(apart) << w->Path() << " lies over the moon";
        }
    };
    Play(
        "wait-until-shown mainMenu 15\nwait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\nwait 0.5\n");
    ASSERT_NE(runtime.Find("BG_MenuPrincipalUI/luna"), nullptr) << "the menus' moon";
    engine::GameObject& night = *runtime.Find("BG_MenuPrincipalUI/luna");
    expectClear("the menu", night);
    Play("click ClickSettings\nwait 1\n");
    expectClear("the settings", night);
    Play("click settings/ClickBackToMain\nclick ClickCredits\nwait 1\n");
    expectClear("the credits", night);
    Play("click creditos/ClickBackToMain\nclick ClickToLeaderboards\nwait 1\n");
    EXPECT_FALSE(night.ActiveInHierarchy()) << "the leaderboard screen hides it";
    Play(
        "click leaderboards/ClickBackToMain\nexpect-shown BG_MenuPrincipalUI/luna\n"
        "click StartGame\nwait-until-shown gameOver 300\nwait-until-shown dialogoAlerta 5\n"
        "dialog neutral\nwait 1\n");
    ASSERT_NE(runtime.Find("gameOverBG/luna"), nullptr) << "the game over's moon";
    expectClear("the game over", *runtime.Find("gameOverBG/luna"));
}

TEST_P(EveryScreenShape, AGameFromItsLoadingScreenToTheGameOver) {
    Play(
        "wait-until-shown mainMenu 15\n"
        "wait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\n"
        "click StartGame\n"
        "wait 0.5\n"
        "check-layout\n"
        "wait-until-shown areaExplicacion 10\n"
        "wait 1.2\n"
        "check-layout\n"
        "tap-object areaExplicacion\n"
        "wait 1\n"
        "check-layout\n");
    engine::Runtime& runtime = host->GetRuntime();
    // The play area follows the screen: the whole width of the art is in view.
    const engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_GE(CameraExtensions::Extents(*camera).x, 3.6f - 1e-4f);
    EXPECT_GE(CameraExtensions::Extents(*camera).y, 6.4f - 1e-4f);
    // From the fifth round the pace reads "1.2733874": one line under its title, in its box.
    runtime.Find("tDificultad")->GetComponent<engine::Text>()->text = "1.2733874";
    Play(
        "frames 2\n"
        "check-layout\n"
        "key back\n"
        "wait 0.5\n"
        "check-layout\n"
        "click BackToGame\n");
    // Every losing close-up on the way to the game over, once it has settled.
    int closeUps = 0;
    for (int frame = 0; frame < 60 * 300 && !runtime.Find("gameOver")->ActiveInHierarchy();
         ++frame) {
        host->StepFrame();
        for (const char* game : {"aplastaBichos", "limpiaPantalla", "molino", "noTocar"}) {
            engine::GameObject* cam = runtime.Find(std::string(game) + "/deathCam");
            if (!cam || !cam->ActiveInHierarchy()) continue;
            Play("frames 20\ncheck-layout\n");
            ++closeUps;
            while (cam->ActiveInHierarchy())
                host->StepFrame();
        }
    }
    // three lives lost: the bugs on the tree and the stalled turbine have close-ups (the mud of
    // the drag-out game covers the whole play area instead)
    EXPECT_EQ(closeUps, 2);
    Play(
        "wait-until-shown gameOver 300\n"
        "wait 1.5\n"
        "check-layout\n");
    // The trees earned: "2" and "árboles" in their labels, a space apart; and the ribbon of a
    // new best score.
    for (const char* o : {"fondoTextArboles", "numArboles", "textArboles", "nuevoRecord"})
        runtime.Find(o)->SetActive(true);
    auto* number = runtime.Find("numArboles")->GetComponent<engine::Text>();
    auto* word = runtime.Find("textArboles")->GetComponent<engine::Text>();
    number->text = "2";
    word->text = "árboles";
    Play("frames 2\ncheck-layout\n");
    engine::Rect numberBox, wordBox;
    ASSERT_TRUE(engine::WidgetScreenRect(number->gameObject(), &numberBox));
    ASSERT_TRUE(engine::WidgetScreenRect(word->gameObject(), &wordBox));
    const float scale = word->rectTransform().GetCanvas()->ScaleFactor();
    const int wordSize = word->Fitted({wordBox.width, wordBox.height}, scale).pixelSize;
    EXPECT_GE(wordBox.x - (numberBox.x + numberBox.width),
              engine::FontMetrics::Current().LineWidth(" ", wordSize, false))
        << "the number (right-aligned) and the word (left-aligned) keep a space between them";
    // Nobody touching wins nothing: the won panel and the new round's banner are shown by hand,
    // each alone over the play (the rate prompt answered first).
    Play("dialog neutral\nframes 2\n");
    runtime.Find("gameOver")->SetActive(false);
    runtime.Find("gameOverBG")->SetActive(false);
    for (const char* panel : {"gameResultWin", "newRoundPanel"}) {
        runtime.Find(panel)->SetActive(true);
        Play("frames 2\ncheck-layout\n");
        runtime.Find(panel)->SetActive(false);
    }
}

// A window wider than tall shows the portrait screen whole in its middle: the play's bar, the
// meters and the menu's buttons lie within it (not spread to the window's corners), the camera
// shows the whole design view, and the bands beside it are the backdrop running on (the sky
// above, the hills below), not a bare colour.
class LandscapeWindow : public test_support::GameAtScreenSize {};

TEST_P(LandscapeWindow, ShowsThePortraitScreenInTheMiddleWithItsBackdropBeside) {
    const float stageWidth = static_cast<float>(GetParam().height) * 9.0f / 16.0f;
    const float left = (static_cast<float>(GetParam().width) - stageWidth) / 2;
    auto expectOnStage = [&](const char* name) {
        SCOPED_TRACE(name);
        engine::Rect r;
        ASSERT_TRUE(engine::WidgetScreenRect(*host->GetRuntime().Find(name), &r));
        EXPECT_GE(r.x, left - 1);
        EXPECT_LE(r.x + r.width, left + stageWidth + 1);
    };
    auto expectBackdropInBands = [&](const char* screen) {
        SCOPED_TRACE(screen);
        const engine::Result<test_support::Frame> frame = test_support::DrawFrame();
        ASSERT_TRUE(frame) << frame.error;
        const int w = frame.value.width, h = frame.value.height;
        auto at = [&](int x, int y) {
            const std::uint8_t* p = &frame.value.rgba[static_cast<std::size_t>(y * w + x) * 4];
            return (p[0] << 16) | (p[1] << 8) | p[2];
        };
        for (int x : {static_cast<int>(left) / 2, w - static_cast<int>(left) / 2}) {
            EXPECT_NE(at(x, h / 20), at(x, h - h / 20)) << "a bare band at x " << x;
        }
    };
    Play(
        "wait-until-shown mainMenu 15\nwait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\nwait 0.5\n");
    expectOnStage("StartGame");
    expectBackdropInBands("the menu");
    Play(
        "click StartGame\nwait-until-shown areaExplicacion 10\nwait 1.2\n"
        "tap-object areaExplicacion\nwait-until-shown sliderEnergia 3\nwait 0.5\n");
    for (const char* name : {"ClickPause", "tRonda", "vidas", "sliderTiempo", "sliderEnergia"})
        expectOnStage(name);
    const engine::Camera* camera = engine::Camera::Main();
    EXPECT_NEAR(CameraExtensions::Extents(*camera).x, 3.6f, 0.02f);
    EXPECT_NEAR(CameraExtensions::Extents(*camera).y, 6.4f, 0.02f);
    expectBackdropInBands("the play");
    Play("wait-until-shown gameOver 300\nwait 1.5\n");
    expectOnStage("StartNewGame");
    expectBackdropInBands("the game over");
}

INSTANTIATE_TEST_SUITE_P(Landscape, LandscapeWindow,
                         testing::ValuesIn(test_support::LANDSCAPE_SIZES),
                         test_support::SizeParamName);

INSTANTIATE_TEST_SUITE_P(Sizes, EveryScreenShape, testing::ValuesIn(test_support::SCREEN_SIZES),
                         test_support::SizeParamName);
INSTANTIATE_TEST_SUITE_P(Landscape, EveryScreenShape,
                         testing::ValuesIn(test_support::LANDSCAPE_SIZES),
                         test_support::SizeParamName);

}  // namespace
}  // namespace game
