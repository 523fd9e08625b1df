// Game feel on the real game: the shown hints of the first round's explanations (each plays
// while its micro-game is explained, only then) and the moments of play (a tapped bug bursts,
// the picture shakes, the energy meter beats), on every screen shape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/app/sdl/sdl_app_host.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/assets/content/game_content.h"
#include "game/scenes/session_feedback.h"
#include "game/session/games.h"
#include "game/shell/base/sonidos.h"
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

// The pace a game gives on top of its timings, on the real game: the last two seconds of the
// time meter beat and tick; a tap ends the won panel and the banner after their first second;
// from the second round each micro-game flashes its verb as it starts; the bar shows the score
// and pops the points it gained; a first best score is seen before the rate prompt comes.
class Pace : public test_support::GameAtScreenSize {};

TEST_P(Pace, LastSecondsTapsVerbsScoreAndARecordBeforeTheRatePrompt) {
    engine::Runtime& runtime = host->GetRuntime();
    Play(
        "wait-until-shown mainMenu 15\n"
        "wait-until-shown popupBienvenida 5\n"
        "click CerrarBienvenida\n");
    Games& games = *runtime.Find("juegos")->GetComponent<Games>();
    games.maxLifes = 5;  // nobody's touches lose three, win the fourth by keeping still
    Play("click StartGame\nwait-until-shown noTocar 200\n");
    auto* tick = runtime.Find("audioFxSecondary")->GetComponent<engine::AudioSource>();
    const engine::AudioClipPtr conteo =
        GameContent::Get().Effect(static_cast<int>(Sonidos::conteo));
    engine::GameObject& meter = *games.sliderTiempo;
    bool beat = false, ticked = false;
    for (int frame = 0; frame < 60 * 20 && !games.GameEnd(); ++frame) {
        host->StepFrame();
        if (!games.CorriendoTiempo()) continue;
        const float left = games.SliderTCurrentValue() * games.RoundTimeSeconds();
        if (left > 2.2f) {
            ASSERT_EQ(meter.transform().LocalScale().y, 1.0f) << left << " s left";
            ASSERT_NE(tick->clip, conteo) << left << " s left";
        } else if (left > 0.1f) {
            beat = beat || meter.transform().LocalScale().y > 1.05f;
            ticked = ticked || (tick->clip == conteo && tick->IsPlaying());
        }
    }
    EXPECT_TRUE(beat) << "the time meter beats through its last two seconds";
    EXPECT_TRUE(ticked) << "and ticks";
    Play(
        "wait-until-shown gameResultWin 5\nwait 0.5\ntap-object gameResultWin\nframes 2\n"
        "expect-shown gameResultWin\nwait 0.7\ntap-object gameResultWin\nframes 2\n"
        "expect-hidden gameResultWin\n"
        "wait-until-shown newRoundPanel 2\nwait 1.2\ntap-object newRoundPanel\nframes 2\n"
        "expect-hidden newRoundPanel\n"
        "wait-until-shown verbo 2\n"
        "expect-text tPuntos 30\nexpect-shown masPuntosBarra\nexpect-text masPuntosBarra +30\n"
        "check-layout\n");
    const std::string verb = runtime.Find("verbo")->GetComponent<engine::Text>()->text;
    EXPECT_TRUE(verb == "¡Aplasta!" || verb == "¡Limpia!" || verb == "¡Gira!" || verb == "¡Quieto!")
        << verb;
    Play(
        "wait 1\nexpect-hidden verbo\n"
        "wait-until-shown gameOver 200\nexpect-shown nuevoRecord\nexpect-hidden dialogoAlerta\n"
        "wait 2\nexpect-hidden dialogoAlerta\nwait-until-shown dialogoAlerta 2\n");
}

INSTANTIATE_TEST_SUITE_P(OnePhone, Pace, testing::Values(test_support::ScreenSize{720, 1280}),
                         test_support::SizeParamName);

INSTANTIATE_TEST_SUITE_P(Sizes, GameFeel, testing::ValuesIn(test_support::SCREEN_SIZES),
                         test_support::SizeParamName);

}  // namespace
}  // namespace game
