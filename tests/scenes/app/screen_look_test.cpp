// How the screens look to a player, drawn headless and read back from the pixels: every
// button's caption reads in each of the button's looks, and a page's message line is never
// hidden under the page's own content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/app/sdl/sdl_app_host.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "game/assets/content/game_content.h"
#include "game/service/user.h"
#include "game/shell/base/sonidos.h"
#include "game/shell/save/player_data.h"
#include "tests/support/headless_game.h"
#include "tests/support/screen_look.h"

namespace game {
namespace {

class ScreenLook : public testing::Test {
protected:
    void SetUp() override {
        dataDir = std::filesystem::temp_directory_path() /
                  ("arbolada_screen_look_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override { std::filesystem::remove_all(dataDir); }

    // A player logged in to the service (in no clan) who has played and answered the rate
    // prompt.
    void WriteAccount() {
        PlayerData data;
        data.gamesPlayed = 1;
        data.seemsToHaveRated = true;
        data.termsAccepted = true;
        User eva;
        eva.userId = 7;
        eva.userNombre = "Eva";
        eva.userApellido = "Luna";
        eva.userCorreo = "eva@example.com";
        eva.userClanId = -1;
        data.bdUser = eva;
        std::ofstream(dataDir / "savedData.dat", std::ios::binary) << EncodePlayerData(data);
    }

    void Start() {
        host = test_support::OpenHeadlessGame(dataDir);
        ASSERT_NE(host, nullptr);
        host->StepFrame();
    }
    void Play(const std::string& script) {
        std::string messages;
        ASSERT_EQ(test_support::PlayScript(*host, script, messages), 0) << messages;
    }

    // Every caption shown now, in every look of its button, reads at least 4.5:1.
    void ExpectReadableCaptions(const std::string& screen) {
        test_support::Player player;
        player.frame = [this] { host->StepFrame(); };
        player.touchDown = [this](float x, float y) { host->TouchDown(0, x, y); };
        player.touchUp = [this] { host->TouchUp(0); };
        const auto looks = test_support::CaptionLooks(host->GetRuntime(), player);
        EXPECT_FALSE(looks.empty()) << screen << ": no button found";
        for (const auto& look : looks) {
            EXPECT_GE(look.contrast, engine::TEXT_CONTRAST) << screen << ": " << look.ToString();
            EXPECT_EQ(look.look.find("not drawn"), std::string::npos) << look.ToString();
        }
        ++screens;
    }

    std::filesystem::path dataDir;
    std::unique_ptr<engine::SdlAppHost> host;
    int screens = 0;
};

TEST_F(ScreenLook, EveryCaptionReadsInEveryLookOfItsButton) {
    Start();
    Play("wait-until-shown popupBienvenida 15\nframes 30\n");
    ExpectReadableCaptions("main menu with the welcome panel");
    Play("click ClickSettings\nframes 30\n");
    ExpectReadableCaptions("settings");
    Play("click settings/ClickBackToMain\nclick ClickToLeaderboards\nframes 30\n");
    ExpectReadableCaptions("leaderboards, friends tab");
    Play("click VerTabClanes\nframes 30\n");
    ExpectReadableCaptions("leaderboards, clans tab");
    Play("click btnIngresar_leaderboards\nwait-until-shown popupRegistroLogin 5\nframes 30\n");
    ExpectReadableCaptions("empty registration form");
    Play(
        "type popupRegistroLogin/nombre Eva\ntype popupRegistroLogin/apellido Luna\n"
        "type popupRegistroLogin/email eva@example.com\nframes 5\n");
    ExpectReadableCaptions("filled registration form");
    Play("click ClickCancelLoginRegister\nclick leaderboards/ClickBackToMain\nframes 5\n");
    Play(
        "click StartGame\nwait-until-shown sessionPanels 10\nwait-until-shown ClickPause 10\n"
        "click ClickPause\nwait-until-shown pausaPanel 5\nframes 30\n");
    ExpectReadableCaptions("pause");
    Play("click BackToGame\nwait-until-shown gameOver 600\nwait-until-shown dialogoAlerta 5\n");
    ExpectReadableCaptions("the rate prompt");
    Play("dialog neutral\nframes 30\nexpect-hidden dialogoAlerta\n");
    ExpectReadableCaptions("game over");
    host.reset();

    WriteAccount();
    Start();
    Play(
        "wait-until-shown mainMenu 15\nframes 90\nclick ClickToLeaderboards\n"
        "click VerTabMiClan\nwait-until-shown crearClanView 5\n"
        "type crearClanView/nombreClan Robles del Sur\n"
        "type crearClanView/descripcion Plantamos juntos\ntype crearClanView/tagClan RBL\n"
        "frames 30\n");
    ExpectReadableCaptions("the filled form of a new clan");
    EXPECT_EQ(screens, 10);
}

// Where the platform draws no dialog, the rate prompt is drawn in the game's look over the game
// over; its buttons, a tap beside it and the script driver's answer all close it.
TEST_F(ScreenLook, TheRatePromptIsDrawnOverTheGameOverAndAnsweredThere) {
    Start();
    Play(
        "wait-until-shown mainMenu 15\nclick StartGame\nwait-until-shown gameOver 600\n"
        "wait-until-shown dialogoAlerta 5\n"
        "expect-text dialogoAlerta/titulo Califícanos\n"
        "expect-text dialogoAlerta/mensaje Si te ha gustado nuestra app, por favor tómate un "
        "momento para calificarla\n"
        "expect-text respuestaPositiva/Text Calificar\n"
        "expect-text respuestaNeutral/Text Recordarme después\n"
        "expect-text respuestaNegativa/Text No, gracias\n"
        "click respuestaNeutral\nframes 2\nexpect-hidden dialogoAlerta\n"
        "expect-log Later was pressed\n"
        // a touch beside the card closes it without an answer
        "click StartNewGame\nwait-until-shown gameOver 600\nwait-until-shown dialogoAlerta 5\n"
        "tap 360 30\nframes 2\nexpect-hidden dialogoAlerta\nexpect-shown gameOver\n"
        // the script driver answers the drawn dialog as a person would
        "click StartNewGame\nwait-until-shown gameOver 600\nwait-until-shown dialogoAlerta 5\n"
        "dialog negative\nframes 2\nexpect-hidden dialogoAlerta\nexpect-log No was pressed\n"
        "click StartNewGame\nwait-until-shown gameOver 600\nframes 60\n"
        "expect-hidden dialogoAlerta\n");
}

// A button's press sounds `boton`, and the first micro-game's losing animation (the bugs climb
// the tree) its own effect, each through the scenes' sound lists.
TEST_F(ScreenLook, APressAndALosingAnimationSoundTheirEffects) {
    Start();
    Play("wait-until-shown mainMenu 15\nclick ClickSettings\n");
    engine::GameObject* fx = host->GetRuntime().Find("audioFx");
    ASSERT_NE(fx, nullptr);
    auto* source = fx->GetComponent<engine::AudioSource>();
    auto effect = [](Sonidos s) { return GameContent::Get().Effect(static_cast<int>(s)); };
    EXPECT_EQ(source->clip, effect(Sonidos::boton));
    Play("click settings/ClickBackToMain\n");
    source->clip = effect(Sonidos::victoria);
    Play("frames 1\nclick ClickSettings\n");
    EXPECT_EQ(source->clip, effect(Sonidos::boton)) << "every press sounds, not only the first";
    Play("click settings/ClickBackToMain\nclick StartGame\nwait-until-shown arbolComido 120\n");
    EXPECT_EQ(source->clip, effect(Sonidos::caidaBichito));
}

TEST_F(ScreenLook, TheClansTabShowsItsMessageOverItsPage) {
    Start();
    Play(
        "wait-until-shown mainMenu 15\nclick ClickToLeaderboards\nclick VerTabClanes\n"
        "frames 30\nexpect-text tabClanes/t_Mensajes Ingresa con tu cuenta para ver los clanes.\n");
    const auto covering = test_support::CoveredBy(host->GetRuntime(), "tabClanes/t_Mensajes");
    EXPECT_TRUE(covering.empty()) << "the message lies under " << covering.front();
}

}  // namespace
}  // namespace game
