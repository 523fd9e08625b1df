// The application's flows, played headless through the script driver on the real scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/audio/audio_source.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/selectable.h"
#include "game/assets/content/game_content.h"
#include "game/microgames/touchable.h"
#include "game/scenes/startup_scenes.h"
#include "game/session/games.h"
#include "game/session/lose_animation.h"
#include "game/shell/save_notice.h"
#include "tests/support/headless_game.h"
#include "tests/support/small_disk.h"

namespace game {
namespace {

class AppFlow : public testing::Test {
protected:
    void SetUp() override {
        dataDir = std::filesystem::temp_directory_path() /
                  ("arbolada_app_flow_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }

    // The game started afresh, headless on the fixed clock, as a new run of the program would.
    std::unique_ptr<engine::SdlAppHost> Start() { return test_support::OpenHeadlessGame(dataDir); }

    // Starts the game, plays `script`, then lets `check` look at the scene as the script left
    // it.
    int Play(const std::string& script,
             const std::function<void(engine::Runtime&)>& check = nullptr) {
        auto started = Start();
        engine::SdlAppHost& host = *started;
        engine::ParsedScript parsed = engine::ParseScript(script);
        EXPECT_TRUE(parsed.Ok()) << parsed.error;
        std::string messages;
        int code = host.RunScript(parsed.value, [&](const std::string& m) { messages += m; });
        EXPECT_EQ(code, 0) << messages;
        if (check) check(host.GetRuntime());
        return code;
    }

    // Plays more of a script on a game already started, adding what it prints to `messages`.
    static int PlayOn(engine::SdlAppHost& host, const std::string& script, std::string& messages) {
        return test_support::PlayScript(host, script, messages);
    }

    // From the menu into the first micro-game, playing: the explanation is tapped away, which
    // starts the micro-game at once.
    static constexpr const char* ENTER_FIRST_MICRO_GAME =
        "wait-until-shown mainMenu 15\nclick StartGame\n"
        "wait-until-shown sessionPanels 10\n"
        "wait-until-shown areaExplicacion 2\nwait 1.2\ntap 360 640\n"
        "wait-until-shown sliderEnergia 3\n";

    std::filesystem::path dataDir;
};

TEST_F(AppFlow, StartsThroughTheThreeScenesToTheMainMenuWithItsMusic) {
    Play(
        "wait-until-shown mainMenu 15\n"
        "expect-log loading sd\n"
        "expect-log InitializeLevelAsync1\n"
        "expect-log InitializeLevelAsync2\n"
        "expect-log Finished loading scene loading in \n"
        "expect-shown StartGame\n"
        "expect-hidden settings\n"
        "expect-hidden creditos\n"
        "expect-hidden cargando\n"
        "expect-hidden juegos\n"
        "expect-text musicState SI\n"
        "quit\n");
    EXPECT_TRUE(engine::Log::Contains("Application ending after "));
}

// A first start makes every picture and sound while the logo plays: the main menu's scene finds
// all of them made (nothing is left to prepare once it shows), and the loading screen made them
// a frame at a time, not all before its first frame.
TEST_F(AppFlow, TheLogoScreenMakesTheGamesContentAFrameAtATime) {
    GameContent::Get().Clear();
    auto host = Start();
    std::string messages;
    ASSERT_EQ(PlayOn(*host, "wait-until-shown loading 10\n", messages), 0) << messages;
    EXPECT_TRUE(GameContent::Get().PrepareNext()) << "the logo's first frame has not made all";
    ASSERT_EQ(PlayOn(*host, "wait-until-shown mainMenu 15\n", messages), 0) << messages;
    EXPECT_FALSE(GameContent::Get().PrepareNext()) << "something was left to make";
}

TEST_F(AppFlow, SettingsTogglesShowTheirStateAndAreKeptAfterARestart) {
    Play(
        "wait-until-shown mainMenu 15\n"
        "click ClickSettings\n"
        "expect-shown settings\n"
        "expect-hidden mainMenu\n"
        "click ClickSettingsMusic\n"
        "expect-text musicState NO\n"
        "click ClickSettingsFX\n"
        "expect-text fxState NO\n"
        "click ClickSettingsFX\n"
        "expect-text fxState SI\n"
        "click settings/ClickBackToMain\n"
        "expect-shown mainMenu\n"
        "quit\n");
    // a new run reads the record: the music stays off
    Play(
        "wait-until-shown mainMenu 15\n"
        "click ClickSettings\n"
        "expect-text musicState NO\n"
        "expect-text fxState SI\n"
        "quit\n");
}

// A save that fails because the device is full is told to the player once, in a notice that
// goes by itself while the screen goes on answering.
TEST_F(AppFlow, ASaveWithoutRoomIsToldOnce) {
    test_support::SmallDisk disk = test_support::SmallDisk::Mount(2 << 20);
    if (!disk.Ok()) GTEST_SKIP() << disk.whyNot;
    dataDir = disk.path;
    auto started = Start();
    std::string messages;
    ASSERT_EQ(PlayOn(*started, "wait-until-shown mainMenu 15\nclick ClickSettings\n", messages), 0)
        << messages;
    disk.Fill();
    const std::string shot = (std::filesystem::temp_directory_path() /
                              ("arbolada_sin_espacio_" + std::to_string(::getpid()) + ".png"))
                                 .string();
    const std::string script =
        "click ClickSettingsMusic\n"
        "expect-shown avisoSinEspacio\n"
        "expect-text avisoSinEspacio/texto " +
        std::string(SaveNotice::TEXTO) +
        "\n"
        "expect-log No space left on device\n"
        "check-layout\n"
        "screenshot " +
        shot +
        "\n"
        "tap-object ClickSettingsFX\n"
        "expect-text fxState NO\n"
        "wait 5.5\n"
        "expect-hidden avisoSinEspacio\n"
        "click ClickSettingsMusic\n"
        "wait 0.5\n"
        "expect-hidden avisoSinEspacio\n"
        "quit\n";
    EXPECT_EQ(PlayOn(*started, script, messages), 0) << messages;
    if (!getenv("ARBOLADA_KEEP_SHOTS")) std::filesystem::remove(shot);
}

TEST_F(AppFlow, CreditsRollAndLeadBack) {
    Play(
        "wait-until-shown mainMenu 15\n"
        "click ClickCredits\n"
        "expect-shown creditos\n"
        "wait 2\n"
        "click creditos/ClickBackToMain\n"
        "expect-shown mainMenu\n"
        "expect-hidden creditos\n"
        "quit\n");
}

TEST_F(AppFlow, EnteringAGameGoesThroughTheLoadingScreenAndStartsExactlyOne) {
    Play(
        "wait-until-shown mainMenu 15\n"
        "click StartGame\n"
        "expect-shown cargando\n"
        "expect-text cargando/texto Cargando...\n"
        "expect-text cargando/consejo Aplasta los bichos antes de que lleguen al árbol.\n"
        "expect-hidden mainMenu\n"
        "wait 2\n"
        "expect-shown cargando\n"
        "expect-hidden juegos\n"
        "wait-until-shown sessionPanels 10\n"
        "expect-shown juegos\n"
        "expect-hidden cargando\n"
        "expect-hidden BG_MenuPrincipalUI\n"
        "expect-shown BG_GamesUI\n"
        // one game started: the first micro-game is on, the second not yet
        "wait 1\n"
        "expect-shown aplastaBichos\n"
        "expect-hidden limpiaPantalla\n"
        "key back\n"
        "expect-shown pausaPanel\n"
        "click BackToGame\n"
        "expect-hidden pausaPanel\n"
        "key back\n"
        "click pausaPanel/ClickBackToMain\n"
        "expect-shown mainMenu\n"
        "expect-hidden juegos\n"
        "expect-hidden sessionPanels\n"
        "expect-text musicState SI\n"
        // the back key on the menu quits: the script's last line
        "key back\n",
        [](engine::Runtime& rt) {
            EXPECT_TRUE(rt.QuitRequested()) << "the back key on the menu quits";
            EXPECT_TRUE(rt.Find("bgMain")->GetComponent<engine::AudioSource>()->IsPlaying());
            EXPECT_FALSE(rt.Find("bgJuego")->GetComponent<engine::AudioSource>()->IsPlaying());
            EXPECT_EQ(rt.TimeScale(), 1.0f);
        });
    EXPECT_TRUE(engine::Log::Contains("Application ending after "));
}

// Playing the first micro-game the way a person does: tapping the bugs where they are on the
// screen until the energy meter is full, which wins it.
TEST_F(AppFlow, TheFirstMicroGameIsWonByTappingTheBugs) {
    auto started = Start();
    engine::SdlAppHost& host = *started;
    std::string messages;
    auto play = [&](const std::string& script) { return PlayOn(host, script, messages); };
    ASSERT_EQ(play(ENTER_FIRST_MICRO_GAME), 0) << messages;
    engine::GameObject* touchGame = host.GetRuntime().Find("aplastaBichos");
    ASSERT_TRUE(touchGame && touchGame->ActiveInHierarchy());
    int taps = 0;
    bool won = false;
    for (int round = 0; round < 600 && !won; ++round) {
        for (engine::GameObject* bug : touchGame->Children()) {
            if (bug->Name() != "bicho" || !bug->ActiveInHierarchy()) continue;
            if (bug->GetComponent<Touchable>()->Killed()) continue;  // already squashed
            auto* sr = bug->GetComponent<engine::SpriteRenderer>();
            engine::Vector3 p = engine::Camera::Main()->WorldToScreenPoint(sr->GetBounds().center);
            const float x = p.x, y = 1280 - p.y;
            if (x < 80 || x > 640 || y < 200 || y > 1200) continue;
            ASSERT_EQ(play("tap " + std::to_string(x) + " " + std::to_string(y) + "\n"), 0);
            ++taps;
            break;
        }
        won = host.IsShown("gameResultWin").value;
        if (!won) host.StepFrame();
    }
    EXPECT_TRUE(won) << "after " << taps << " taps";
    EXPECT_GE(taps, 10) << "the energy meter fills after ten squashed bugs";
    ASSERT_EQ(play("wait 3.5\nexpect-text total 30\nquit\n"), 0) << messages;
}

// A lost micro-game holds the session for its losing animation: the bugs climb the tree, seen
// through the close-up, for the animation's length and one frame; then the lose panels take
// over and the micro-game is back in its normal state for the next time.
TEST_F(AppFlow, LostMicroGameWaitsForItsLosingAnimationThenRestoresIt) {
    auto started = Start();
    engine::SdlAppHost& host = *started;
    std::string messages;
    auto play = [&](const std::string& script) { return PlayOn(host, script, messages); };
    ASSERT_EQ(play(ENTER_FIRST_MICRO_GAME), 0) << messages;
    engine::Runtime& rt = host.GetRuntime();
    engine::GameObject* game = rt.Find("aplastaBichos");
    ASSERT_NE(game, nullptr);
    auto* lose = game->GetComponent<LoseAnimation>();
    ASSERT_NE(lose, nullptr);
    ASSERT_NE(lose->obj, nullptr);
    ASSERT_NE(lose->deathCam, nullptr) << "the touch game has a close-up";
    const float length = lose->animator->GetCurrentAnimatorStateInfo(0).length;
    EXPECT_GT(length, 1.0f);

    game->SendMessageUpwards("LostGame");
    host.StepFrame();
    EXPECT_TRUE(lose->deathCam->ActiveInHierarchy());
    EXPECT_TRUE(lose->obj->ActiveInHierarchy());
    EXPECT_FALSE(rt.Find("aplastaBichos/arbol")->ActiveSelf()) << "the animated tree stands in";
    EXPECT_TRUE(lose->animator->IsPlaying());
    // just before its end the animation still holds the screen
    ASSERT_EQ(play("wait " + std::to_string(length - 0.1f) +
                   "\nexpect-shown aplastaBichos\n"
                   "expect-hidden gameResultLose\n"),
              0)
        << messages;
    ASSERT_EQ(play("wait 0.2\nexpect-hidden aplastaBichos\nexpect-shown gameResultLose\n"
                   "expect-shown badResultBG\n"),
              0)
        << messages;
    EXPECT_FALSE(lose->deathCam->ActiveSelf());
    EXPECT_FALSE(lose->obj->ActiveSelf());
    EXPECT_TRUE(rt.Find("aplastaBichos/arbol")->ActiveSelf());
}

// The drag-out game wants its rubbish thrown off the screen: a tap on every piece (the eight or
// nine taps that once won it, on these seeds) moves none of them. A second finger on the screen
// leaves the piece to the first, which then throws it off to the left.
TEST_F(AppFlow, TheDragOutGameIsWonByThrowingItsPiecesNotByTapsOnThem) {
    for (const std::uint64_t seed : {3u, 7u, 12u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        engine::Random::Seed(seed);
        auto started = Start();
        engine::SdlAppHost& host = *started;
        std::string messages;
        auto play = [&](const std::string& script) {
            EXPECT_EQ(PlayOn(host, script, messages), 0) << messages;
        };
        play(
            "wait-until-shown mainMenu 15\nclick StartGame\n"
            "wait-until-shown limpiaPantalla 60\nwait-until-shown areaExplicacion 2\nwait 1.2\n"
            "tap-object areaExplicacion\nwait-until-shown sliderEnergia 3\nframes 10\n");
        engine::Runtime& rt = host.GetRuntime();
        Games& games = *rt.Find("juegos")->GetComponent<Games>();
        std::vector<engine::GameObject*> pieces;
        for (engine::GameObject* piece : rt.Find("limpiaPantalla")->Children())
            if (piece->Name() == "suciedad" && piece->ActiveInHierarchy()) pieces.push_back(piece);
        ASSERT_EQ(pieces.size(), 8u);
        auto at = [](engine::GameObject& piece) {
            const engine::Vector3 p = engine::Camera::Main()->WorldToScreenPoint(
                piece.GetComponent<engine::SpriteRenderer>()->GetBounds().center);
            return std::to_string(static_cast<int>(p.x)) + " " +
                   std::to_string(static_cast<int>(1280 - p.y));
        };
        for (engine::GameObject* piece : pieces)
            play("tap " + at(*piece) + "\nframes 3\n");
        play("frames 30\n");
        EXPECT_FALSE(games.GameEnd()) << "won by taps";
        for (engine::GameObject* piece : pieces)
            EXPECT_TRUE(piece->ActiveInHierarchy()) << "a tapped piece left the screen";

        engine::GameObject& first = *pieces.front();
        const std::string from = at(first);
        const int x = std::stoi(from), y = std::stoi(from.substr(from.find(' ') + 1));
        play("touch-down " + from + "\nframes 1\ntouch-down 2 40 1240\nframes 1\n" +
             "touch-move 2 200 1100\nframes 2\n");
        EXPECT_EQ(at(first), from) << "the second finger moved the piece";
        for (int step = 1; step <= 4; ++step)
            play("touch-move 1 " + std::to_string(x - 60 * step) + " " + std::to_string(y) +
                 "\nframes 1\n");
        play("touch-up\ntouch-up 2\nframes 60\n");
        EXPECT_FALSE(first.ActiveInHierarchy()) << "thrown off the screen to the left";
        EXPECT_GT(games.sliderE->NormalizedValue(), 0.0f);
    }
}

TEST_F(AppFlow, HeadlessScreenshotIsAPngOfTheScreenSize) {
    std::filesystem::path png = dataDir / "menu.png";
    Play("wait-until-shown mainMenu 15\nscreenshot " + png.string() + "\nquit\n");
    std::ifstream in(png, std::ios::binary);
    ASSERT_TRUE(in);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(be32(16), 720u);
    EXPECT_EQ(be32(20), 1280u);
    // a screen of varied content compresses far worse than a flat one
    EXPECT_GT(bytes.size(), 20000u);
}

}  // namespace
}  // namespace game
