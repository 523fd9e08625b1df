// Game feel on the real game: the shown hints of the first round's explanations (each plays
// while its micro-game is explained, only then) and the moments of play (a tapped bug bursts,
// the picture shakes, the energy meter beats), on every screen shape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/app/sdl_app_host.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/selectable.h"
#include "game/scenes/session_feedback.h"
#include "game/session/games.h"
#include "tests/support/headless_game.h"

namespace game {
namespace {

using test_support::ScreenSize;

class GameFeel : public test_support::GameAtScreenSize {
protected:
    bool Shown(const std::string& name) {
        engine::GameObject* o = host->GetRuntime().Find(name);
        EXPECT_NE(o, nullptr) << name;
        return o != nullptr && o->ActiveInHierarchy();
    }
};

TEST_P(GameFeel, EachShowsDuringItsExplanationAndNeverDuringPlay) {
    engine::Runtime& runtime = host->GetRuntime();
    Play(
        "wait-until-shown mainMenu 15\n"
        "wait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\n");
    // enough lives for nobody's touches to reach the fourth micro-game of the first round
    engine::GameObject* juegos = runtime.Find("juegos");
    ASSERT_NE(juegos, nullptr);
    Games& games = *juegos->GetComponent<Games>();
    games.maxLifes = 5;
    Play("click StartGame\n");
    const char* hints[] = {"pistaToca", "pistaArrastra", "pistaGira", "pistaNoToques"};
    for (int game = 0; game < 4; ++game) {
        SCOPED_TRACE(hints[game]);
        Play(std::string("wait-until-shown areaExplicacion 60\nwait 1.2\ncheck-layout\n") +
             "expect-shown areaExplicacion/" + hints[game] + "\n");
        for (int other = 0; other < 4; ++other)
            if (other != game) {
                EXPECT_FALSE(Shown(hints[other]));
            }
        // the explanation's own end (no tap for the last one): the hint goes with it
        if (game < 3) Play("tap-object areaExplicacion\n");
        for (int frame = 0; frame < 60 * 30 && !games.GameEnd(); ++frame) {
            host->StepFrame();
            if (!games.CorriendoTiempo()) continue;
            for (const char* hint : hints) {
                ASSERT_FALSE(Shown(hint)) << "shown during play";
            }
        }
    }
}

// "Toca para empezar": a touch anywhere on the screen, not only on the explanation's card,
// starts the explained micro-game; each of the first round's four is touched somewhere else
// (corners, the top under the time meter, the hint's hand).
TEST_P(GameFeel, ATouchAnywhereOnTheScreenStartsTheExplainedMicroGame) {
    Play(
        "wait-until-shown mainMenu 15\n"
        "wait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\n");
    Games& games = *host->GetRuntime().Find("juegos")->GetComponent<Games>();
    games.maxLifes = 5;  // nobody plays: every micro-game is lost
    Play("click StartGame\n");
    const float spots[][2] = {{0.03f, 0.97f}, {0.97f, 0.03f}, {0.5f, 0.06f}, {0.5f, 0.8f}};
    for (const auto& [fx, fy] : spots) {
        const int x = static_cast<int>(fx * static_cast<float>(engine::Screen::Width()));
        const int y = static_cast<int>(fy * static_cast<float>(engine::Screen::Height()));
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        Play("wait-until-shown areaExplicacion 60\nwait 1.2\ntap " + std::to_string(x) + " " +
             std::to_string(y) + "\nwait 0.3\nexpect-hidden areaExplicacion\n");
        EXPECT_TRUE(games.CorriendoTiempo()) << "the micro-game plays";
        for (int frame = 0; frame < 60 * 30 && !games.GameEnd(); ++frame)
            host->StepFrame();
    }
}

TEST_P(GameFeel, ATappedBugBurstsShakesThePictureAndTheMeterBeats) {
    engine::Runtime& runtime = host->GetRuntime();
    Play(
        "wait-until-shown mainMenu 15\n"
        "wait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\n"
        "click StartGame\n"
        "wait-until-shown areaExplicacion 10\n"
        "wait 1.2\n"
        "tap-object areaExplicacion\n");
    Games& games = *runtime.Find("juegos")->GetComponent<Games>();
    auto& feedback = *runtime.Find("sessionPanels")->GetComponent<SessionFeedback>();
    engine::GameObject* bugs = runtime.Find("aplastaBichos");
    ASSERT_NE(bugs, nullptr);
    // the first bug well inside the screen, tapped where the player sees it
    bool tapped = false;
    for (int frame = 0; frame < 60 * 5 && !tapped; ++frame) {
        host->StepFrame();
        for (engine::GameObject* bug : bugs->Children()) {
            if (bug->Name() != "bicho" || !bug->ActiveInHierarchy()) continue;
            const engine::Vector3 at =
                engine::Camera::Main()->WorldToScreenPoint(bug->transform().Position());
            const auto w = static_cast<float>(engine::Screen::Width());
            const auto h = static_cast<float>(engine::Screen::Height());
            if (at.x < 0.2f * w || at.x > 0.8f * w || at.y < 0.2f * h || at.y > 0.7f * h) continue;
            Play("tap " + std::to_string(static_cast<int>(at.x)) + " " +
                 std::to_string(static_cast<int>(h - at.y)) + "\n");
            tapped = true;
            break;
        }
    }
    ASSERT_TRUE(tapped) << "no bug came into the middle of the screen";
    host->StepFrame();
    EXPECT_GT(games.sliderE->NormalizedValue(), 0.0f);
    EXPECT_TRUE(Shown("estallido0"));
    EXPECT_TRUE(feedback.Shaking());
    EXPECT_NE(engine::Camera::Main()->drawShift.x, 0.0f);
    EXPECT_GT(games.sliderEnergia->transform().LocalScale().y, 1.0f) << "the meter beats";
    Play("check-layout\nwait 0.5\n");
    EXPECT_FALSE(feedback.Shaking());
    EXPECT_EQ(engine::Camera::Main()->drawShift.x, 0.0f);
    EXPECT_FALSE(Shown("estallido0"));
    EXPECT_EQ(games.sliderEnergia->transform().LocalScale().y, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameFeel, testing::ValuesIn(test_support::SCREEN_SIZES),
                         test_support::SizeParamName);

}  // namespace
}  // namespace game
