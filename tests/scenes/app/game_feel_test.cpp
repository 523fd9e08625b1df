// The shown hints of the first round's explanations, on the real game: each micro-game's
// gesture plays while it is explained, only then, and holds on every screen shape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/app/sdl_app_host.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/session/games.h"
#include "tests/support/headless_game.h"

namespace game {
namespace {

using test_support::ScreenSize;

std::string SizeName(const testing::TestParamInfo<ScreenSize>& info) {
    return test_support::SizeName(info.param);
}

class GestureHints : public testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dataDir = std::filesystem::temp_directory_path() /
                  ("arbolada_hints_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        host = test_support::OpenHeadlessGame(dataDir, GetParam().width, GetParam().height);
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        host.reset();
        std::filesystem::remove_all(dataDir);
    }
    void Play(const std::string& script) {
        std::string messages;
        EXPECT_EQ(test_support::PlayScript(*host, script, messages), 0) << messages;
    }
    bool Shown(const std::string& name) {
        engine::GameObject* o = host->GetRuntime().Find(name);
        EXPECT_NE(o, nullptr) << name;
        return o != nullptr && o->ActiveInHierarchy();
    }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::SdlAppHost> host;
};

TEST_P(GestureHints, EachShowsDuringItsExplanationAndNeverDuringPlay) {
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

INSTANTIATE_TEST_SUITE_P(Sizes, GestureHints, testing::ValuesIn(test_support::SCREEN_SIZES),
                         SizeName);

}  // namespace
}  // namespace game
