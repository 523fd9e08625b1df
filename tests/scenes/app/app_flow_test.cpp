// The application's flows, played headless through the script driver on the real scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/script.h"
#include "engine/app/sdl_app_host.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/assets/game_content.h"
#include "game/microgames/touchable.h"
#include "game/scenes/startup_scenes.h"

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
    std::unique_ptr<engine::SdlAppHost> Start() {
        engine::Log::ClearCaptured();
        engine::PackageLoader::Reset();
        engine::SdlAppHost::Config config;
        config.headless = true;
        config.fast = true;
        auto host = std::make_unique<engine::SdlAppHost>(config);
        EXPECT_EQ(host->Open(), "");
        engine::Log::SetConsoleEnabled(false);
        SceneSettings settings;
        settings.dataDir = dataDir.string();
        RegisterGameScenes(host->GetRuntime(), settings);
        host->GetRuntime().LoadScene("first");
        return host;
    }

    // Starts the game, plays `script`, then lets `check` look at the scene as the script left
    // it.
    int Play(const std::string& script,
             const std::function<void(engine::Runtime&)>& check = nullptr) {
        auto started = Start();
        engine::SdlAppHost& host = *started;
        engine::ParsedScript parsed = engine::ParseScript(script);
        EXPECT_TRUE(parsed.Ok()) << parsed.error;
        std::string messages;
        int code = host.RunScript(parsed.commands, [&](const std::string& m) { messages += m; });
        EXPECT_EQ(code, 0) << messages;
        if (check) check(host.GetRuntime());
        return code;
    }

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
        "key back\n"
        "wait 1\n"
        "expect-text musicState SI\n",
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
    auto play = [&](const std::string& script) {
        engine::ParsedScript parsed = engine::ParseScript(script);
        engine::ScriptDriver driver(host, [&](const std::string& m) { messages += m; });
        return driver.Run(parsed.commands);
    };
    ASSERT_EQ(play("wait-until-shown mainMenu 15\nclick StartGame\n"
                   "wait-until-shown sessionPanels 10\n"
                   // the explanation: a tap on it starts the micro-game at once
                   "wait-until-shown areaExplicacion 2\nwait 1.2\ntap 360 640\n"
                   "wait-until-shown sliderEnergia 3\n"),
              0)
        << messages;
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
        bool shown = false;
        host.IsShown("gameResultWin", &shown);
        won = shown;
        if (!won) host.StepFrame();
    }
    EXPECT_TRUE(won) << "after " << taps << " taps";
    EXPECT_GE(taps, 10) << "the energy meter fills after ten squashed bugs";
    ASSERT_EQ(play("wait 3.5\nexpect-text total 30\nquit\n"), 0) << messages;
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
