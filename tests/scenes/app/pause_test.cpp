// The pause and the back key wherever a game is, on the real game played headless: the pause
// panel is the top of the session and its buttons answer taps, nothing of what it paused shows
// through it, and where there is nothing to pause the back key does what the screen's own back
// does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/sdl/sdl_app_host.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/layout_check.h"
#include "game/session/games.h"
#include "tests/support/headless_game.h"
#include "tests/support/screen_look.h"

namespace game {
namespace {

class Pause : public test_support::GameAtScreenSize {
protected:
    // Past the welcome panel, with lives enough for nobody's touches to reach the new round's
    // banner (the first three micro-games are lost, the fourth won by keeping still).
    Games& EnterWithLives(int lives) {
        Play(
            "wait-until-shown mainMenu 15\n"
            "wait-until-shown popupBienvenida 5\n"
            "click CerrarBienvenida\n");
        Games& games = *host->GetRuntime().Find("juegos")->GetComponent<Games>();
        games.maxLifes = lives;
        Play("click StartGame\nwait-until-shown sessionPanels 10\n");
        return games;
    }

    // The pixels of the pause panel's title and buttons as drawn now.
    std::vector<std::uint8_t> PausePixels() {
        engine::Result<test_support::Frame> frame = test_support::DrawFrame();
        EXPECT_TRUE(frame) << frame.error;
        std::vector<std::uint8_t> out;
        for (const char* part : {"pausaPanel/titulo", "BackToGame", "pausaPanel/ClickBackToMain"}) {
            engine::Rect r;
            EXPECT_TRUE(engine::WidgetScreenRect(*host->GetRuntime().Find(part), &r)) << part;
            for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
                for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                    const auto at = static_cast<std::size_t>(y * frame.value.width + x) * 4;
                    out.insert(out.end(), frame.value.rgba.begin() + static_cast<long>(at),
                               frame.value.rgba.begin() + static_cast<long>(at) + 4);
                }
        }
        return out;
    }
};

// The back key in each of the session's moments: the pause comes up over everything there,
// its Seguir is reached by a tap where it is drawn and the game goes on; the panel's title and
// buttons look the same whatever lies under them.
TEST_P(Pause, ComesUpOverEveryMomentOfTheSessionAndGoesOnFromATap) {
    EnterWithLives(5);
    Play("wait-until-shown areaExplicacion 10\nwait 1.2\nkey back\nwait 0.5\n");
    const std::vector<std::uint8_t> alone = PausePixels();
    Play("tap-object BackToGame\nexpect-hidden pausaPanel\n");
    // the moments after a micro-game, each paused and resumed by a tap
    struct Moment {
        const char* waitFor;
        const char* what;
    };
    const Moment moments[] = {
        {"aplastaBichos/deathCam", "the losing close-up"},
        {"gameResultLose", "the lost panel"},
        {"gameResultWin", "the won panel"},
        {"newRoundPanel", "the new round's banner"},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        Play(std::string("wait-until-shown ") + m.waitFor +
             " 200\nframes 20\nkey back\nwait 0.5\n" + "check-layout\nexpect-shown pausaPanel\n");
        EXPECT_EQ(PausePixels(), alone) << "something of " << m.what << " shows through the pause";
        EXPECT_TRUE(test_support::CoveredBy(host->GetRuntime(), "pausaPanel").empty());
        Play("tap-object BackToGame\nframes 2\nexpect-hidden pausaPanel\n");
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    }
    // the banner's time runs again: the next round's first micro-game starts
    Play("wait-until-shown sliderTiempo 10\nexpect-hidden newRoundPanel\n");
}

// Paused and resumed while a micro-game is explained, the play's bar stays hidden behind the
// explanation's card until play starts; at the lost panel the bar's lamps show the lives left,
// as the big lamps do.
TEST_P(Pause, TheBarComesBackOnlyWhereItWasAndItsLampsFollowTheLives) {
    EnterWithLives(3);
    Play(
        "wait-until-shown areaExplicacion 10\nwait 1.2\nexpect-hidden generalPanel\n"
        "key back\nwait 0.5\ntap-object BackToGame\nframes 2\n"
        "expect-shown areaExplicacion\nexpect-hidden generalPanel\n"
        "tap-object areaExplicacion\nframes 2\nexpect-shown generalPanel\n"
        "wait-until-shown gameResultLose 30\nframes 2\n"
        "expect-shown vida0\nexpect-shown vida1\nexpect-hidden vida2\n");
}

// At the game over there is nothing to pause: the back key closes the rate prompt, then leads
// to the menu as the panel's Menú does; on the loading screen it does nothing.
TEST_P(Pause, TheBackKeyWhereThereIsNothingToPause) {
    EnterWithLives(1);
    Play(
        "wait-until-shown gameOver 60\nwait-until-shown dialogoAlerta 5\n"
        "expect-text gameOver/ShareOnTwitter/Text Tuitear\n"
        "key back\nframes 2\nexpect-hidden dialogoAlerta\nexpect-shown gameOver\n"
        "key back\nframes 2\nexpect-hidden pausaPanel\nexpect-shown mainMenu\n"
        "expect-hidden juegos\n"
        "click StartGame\nwait 1\nexpect-shown cargando\nkey back\nframes 2\n"
        "expect-shown cargando\nwait-until-shown sessionPanels 10\n");
    EXPECT_FALSE(host->GetRuntime().QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Sizes, Pause, testing::Values(test_support::ScreenSize{720, 1280}),
                         test_support::SizeParamName);

}  // namespace
}  // namespace game
