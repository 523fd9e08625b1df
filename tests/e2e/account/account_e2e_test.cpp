// The account flows of the main scene, played headless through the test driver against a real
// arbolada-server on a temporary SQLite file: the form's registration, log-in and log-out, the
// saved session at start-up, the data refresh, and the Facebook cases (the social controller's
// side played by a stand-in that reports as the social controller does).
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <memory>

#include "engine/app/settings.h"
#include "engine/app/test_driver.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/account/i_social_controller.h"
#include "game/account/session_manager.h"
#include "game/account/textos.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/web_service.h"
#include "game/shell/data_manager.h"
#include "game/shell/game_controller.h"
#include "game/shell/save_file.h"
#include "tests/e2e/server/server_process.h"

namespace game {
namespace {

// Stands in for the social controller: a Facebook session the test opens or closes, a profile
// read at once, and the log-in and log-out requests counted.
struct SocialStandIn : ISocialController {
    bool loggedIn = false;
    std::optional<std::string> id;
    std::optional<ParcialUserConFN> profile;  // what the profile reads as
    bool profileRead = false;
    bool savingScore = false;
    int logins = 0;
    int logouts = 0;

    bool IsLoggedInWithPermissions() const override { return loggedIn; }
    std::optional<std::string> GetLoginID() const override { return loggedIn ? id : std::nullopt; }
    std::optional<ParcialUserConFN> GetLoginUser() const override {
        return profileRead ? profile : std::nullopt;
    }
    void ObtenerDatosUser(std::function<void()> done) override {
        profileRead = loggedIn;
        done();
    }
    void Login() override { ++logins; }
    void LogOut() override {
        ++logouts;
        loggedIn = false;
        profileRead = false;
    }
    void SaveBestScoreIfLowerIsThere() override {}
    bool LogingOut() const override { return false; }
    bool SavingScore() const override { return savingScore; }
};

class Accounts : public ::testing::Test {
protected:
    void SetUp() override {
        database = std::make_unique<server_test::TestDatabase>(server_test::Engine::SQLITE);
        server = std::make_unique<server_test::ServerProcess>(
            database->Url(), std::vector<std::string>{"--set", "access_log=off"});
        ASSERT_TRUE(server->Running());
        engine::Settings settings;
        ASSERT_FALSE(
            settings.Set("service.url=https://localhost:" + std::to_string(server->Port()) +
                         "/VIVERERIDADIREDIVE/Services/"));
        ASSERT_FALSE(settings.Set("service.ca=" + server_test::Certificate().certFile));
        WebService::Configure(settings);
        dataDir = std::filesystem::temp_directory_path() /
                  ("arbolada_accounts_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
    }
    void TearDown() override {
        driver.reset();
        WebService::Configure(engine::Settings());
        std::filesystem::remove_all(dataDir);
    }

    // Starts the main scene afresh, as a new run of the program would; `social` stands in for
    // the social controller (null: none yet).
    void Start(SocialStandIn* social = nullptr) {
        driver.reset();
        engine::Log::ClearCaptured();
        driver = std::make_unique<engine::TestDriver>();
        SceneSettings settings;
        settings.dataDir = dataDir.string();
        driver->LoadScene("main", [settings](engine::Scene& s) { BuildMainScene(s, settings); });
        driver->Frames(2);
        session = driver->Get("GameController").GetComponent<SessionManager>();
        ASSERT_NE(session, nullptr);
        session->SoController = social;
    }
    void Click(const std::string& path) { ASSERT_EQ(driver->Click(path), "") << path; }
    void Type(const std::string& path, const std::string& text) {
        ASSERT_EQ(driver->Type(path, text), "") << path;
    }
    std::string Text(const std::string& path) {
        std::string text;
        EXPECT_EQ(driver->ReadText(path, &text), "") << path;
        return text;
    }
    bool Shown(const std::string& path) { return driver->IsShown(path); }
    bool WaitUntilShown(const std::string& path) {
        return driver->RunUntil([&] { return driver->IsShown(path); }, 30);
    }
    bool WaitUntilHidden(const std::string& path) {
        return driver->RunUntil([&] { return !driver->IsShown(path); }, 30);
    }
    // The loading indicator goes away when a request and its display have ended.
    void Settle() {
        ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
        driver->RunFor(1.0);
    }
    void FillForm(const std::string& nombre, const std::string& apellido,
                  const std::string& email) {
        Type("popupRegistroLogin/nombre", nombre);
        Type("popupRegistroLogin/apellido", apellido);
        Type("popupRegistroLogin/email", email);
    }
    void OpenFormFromSettings() {
        if (!Shown("settings")) Click("ClickSettings");
        Click("btnIngresar_settings");
        ASSERT_TRUE(Shown("popupRegistroLogin"));
    }
    void RegisterByForm(const std::string& nombre, const std::string& apellido,
                        const std::string& email) {
        OpenFormFromSettings();
        FillForm(nombre, apellido, email);
        Click("registroBtn");
        ASSERT_TRUE(WaitUntilShown("popupTerminos"));
        ASSERT_EQ(driver->SetToggle("toggleInfoBrillora", true), "");
        Click("btnAceptar");
        Settle();
    }
    std::optional<User>& Held() { return DataManager::dataControl->BdUser(); }
    nlohmann::json AtServerByFacebook(const std::string& id) {
        server_test::Client client(server->Port());
        return client.User(std::string(WebService::GET_USUARIO_FB), "", id);
    }

    std::unique_ptr<server_test::TestDatabase> database;
    std::unique_ptr<server_test::ServerProcess> server;
    std::filesystem::path dataDir;
    std::unique_ptr<engine::TestDriver> driver;
    SessionManager* session = nullptr;
};

TEST_F(Accounts, RegistrationByFormShowsTheMedalOnceThenLogOutAndLogInAgain) {
    Start();
    RegisterByForm("Ana", "Pérez", "ana@example.org");
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userNombre, "Ana");
    EXPECT_TRUE(Shown("popupSimple"));
    EXPECT_TRUE(Shown("iMedalla"));
    EXPECT_FALSE(Shown("btnSi"));
    EXPECT_EQ(Text("tMensaje"), Textos::Feedback_ArbolRegistro);
    EXPECT_FALSE(Shown("popupRegistroLogin"));
    EXPECT_TRUE(Shown("btnIngresarOut_settings"));
    EXPECT_FALSE(Shown("btnIngresar_settings"));
    EXPECT_TRUE(session->IsInvoking("GetUserDataPeriodically"));
    Click("popupSimple/Cerrar");
    EXPECT_EQ(Text("tMensaje"), "");

    // log-out: the account goes, the scores are zeroed in the saved file, Facebook too
    DataManager::dataControl->bestScore = 420;
    DataManager::dataControl->actualScore = 90;
    SocialStandIn social;
    social.loggedIn = true;
    session->SoController = &social;
    Click("btnIngresarOut_settings");
    EXPECT_FALSE(Held());
    EXPECT_EQ(social.logouts, 1);
    SaveFile::LoadResult loaded = SaveFile(DataManager::dataControl->SavePath()).Load();
    ASSERT_EQ(loaded.outcome, SaveFile::LoadResult::Outcome::Loaded);
    const PlayerData& saved = loaded.data;
    EXPECT_FALSE(saved.bdUser);
    EXPECT_EQ(saved.bestScore, 0);
    EXPECT_EQ(saved.actualScore, 0);
    EXPECT_TRUE(Shown("btnIngresar_settings"));

    // a later log-in by form: the same account, no medal
    Click("btnIngresar_settings");
    FillForm("Ana", "Pérez", "ana@example.org");
    Click("loginBtn");
    Settle();
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userCorreo, "ana@example.org");
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_FALSE(Shown("popupRegistroLogin"));
}

TEST_F(Accounts, RegisteringDataThatExistGivesYaRegistradoAndRegistersNothing) {
    Start();
    RegisterByForm("Luis", "Gómez", "luis@example.org");
    ASSERT_TRUE(Held());
    const int luisId = Held()->userId;
    Click("popupSimple/Cerrar");
    Click("btnIngresarOut_settings");
    Click("btnIngresar_settings");
    FillForm("Luis", "Gómez", "luis@example.org");
    Click("registroBtn");
    ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
    EXPECT_EQ(Text("tMensaje"), Textos::Feedback_YaRegistrado);
    EXPECT_FALSE(Shown("popupTerminos"));
    EXPECT_FALSE(Held());
    // the form is usable again, and logging in finds the one account
    Click("popupSimple/Cerrar");
    Click("loginBtn");
    Settle();
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userId, luisId);
}

TEST_F(Accounts, AFailedLogInShowsTheServicesMessageAndGivesTheButtonsBack) {
    Start();
    OpenFormFromSettings();
    FillForm("Nadie", "Conocido", "nadie@example.org");
    Click("loginBtn");
    ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
    EXPECT_TRUE(Shown("popupSimple"));
    EXPECT_NE(Text("tMensaje").find("no encontrado"), std::string::npos) << Text("tMensaje");
    EXPECT_FALSE(Held());
    Click("popupSimple/Cerrar");
    EXPECT_TRUE(Shown("popupRegistroLogin"));
    Click("loginBtn");  // usable again
    ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
    // cancelling without an account offers the welcome panel
    Click("popupSimple/Cerrar");
    Click("ClickCancelLoginRegister");
    EXPECT_FALSE(Shown("popupRegistroLogin"));
    Click("settings/ClickBackToMain");
    EXPECT_TRUE(Shown("popupBienvenida"));
}

TEST_F(Accounts, StartUpRestoresTheSavedSessionAndTheRefreshStopsDuringAGame) {
    Start();
    RegisterByForm("Eva", "Ríos", "eva@example.org");
    ASSERT_TRUE(Held());
    const int evaId = Held()->userId;

    SocialStandIn social;
    Start(&social);
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userId, evaId);
    session->SocialLoginResult(false);  // the social controller's start-up check: no Facebook
    Settle();
    EXPECT_FALSE(Shown("popupBienvenida"));
    EXPECT_TRUE(session->IsInvoking("GetUserDataPeriodically"));

    // a change made elsewhere arrives with the next refresh
    server_test::Client client(server->Port());
    client.User(std::string(WebService::POST_USUARIOS_PUNTAJE),
                "{\"id\":" + std::to_string(evaId) + ",\"puntaje\":5000}");
    const std::int64_t before = Held()->userPuntaje;
    ASSERT_TRUE(driver->RunUntil([&] { return Held()->userPuntaje != before; }, 60));

    // entering a game stops the repetition for good
    Click("StartGame");
    ASSERT_TRUE(driver->RunUntil([] { return GameController::isPlaying; }, 30));
    driver->AdvanceGameTime(session->secondsQueryData + 1);
    EXPECT_FALSE(session->IsInvoking("GetUserDataPeriodically"));
    driver->Get("GameController").GetComponent<GameController>()->ClickBackToMain();
    driver->AdvanceGameTime(session->secondsQueryData + 1);
    EXPECT_FALSE(session->IsInvoking("GetUserDataPeriodically"));
    // and the next log-in starts it again
    session->Logueado(*Held());
    Settle();
    EXPECT_TRUE(session->IsInvoking("GetUserDataPeriodically"));
}

TEST_F(Accounts, ARefreshAnswerArrivingDuringAFacebookScoreSaveIsDropped) {
    Start();
    RegisterByForm("Rita", "Mora", "rita@example.org");
    SocialStandIn social;
    session->SoController = &social;
    const User kept = *Held();
    server_test::Client client(server->Port());
    client.User(std::string(WebService::POST_USUARIOS_PUNTAJE),
                "{\"id\":" + std::to_string(kept.userId) + ",\"puntaje\":5000}");
    // the save starts once the lookup is on its way
    session->Call("GetUserDataPeriodically");
    social.savingScore = true;
    driver->RunFor(2);
    EXPECT_EQ(Held()->userPuntaje, kept.userPuntaje);
}

TEST_F(Accounts, FacebookRegistrationSendsTheBirthDateOnlyWhenTheProfileHasOne) {
    struct Case {
        const char* id;
        std::optional<std::string> birth;
        const char* email;
    } cases[] = {{"fb-con", "03/04/1999", "con@example.org"},
                 {"fb-sin", std::nullopt, "sin@example.org"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SocialStandIn social;
        Start(&social);
        social.profile = ParcialUserConFN(c.id, "Sol", "Luna", c.email, c.birth, "Lima",
                                          std::nullopt, std::nullopt);
        // the leaderboard screen's Facebook button
        driver->Get("GameController")
            .GetComponent<GameController>()
            ->ActivateOnly({driver->Find("leaderboards"), driver->Find("leaderboardsBG")});
        Click("btnFB_leaderboards");
        EXPECT_EQ(social.logins, 1);
        social.loggedIn = true;
        social.id = c.id;
        session->SocialLoginResult(true);
        ASSERT_TRUE(WaitUntilShown("popupRegistroLogin"));
        ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
        EXPECT_FALSE(Shown("loginBtn"));
        EXPECT_EQ(Text("popupRegistroLogin/email"), c.email);
        Click("registroBtn");
        ASSERT_TRUE(Shown("popupTerminos"));
        ASSERT_EQ(driver->SetToggle("toggleNada", true), "");
        Click("btnAceptar");
        Settle();
        ASSERT_TRUE(Held());
        EXPECT_EQ(Held()->userFacebookId, c.id);
        nlohmann::json atServer = AtServerByFacebook(c.id);
        if (c.birth)
            EXPECT_EQ(atServer["userFechaN"], *c.birth);
        else
            EXPECT_TRUE(atServer["userFechaN"].is_null() || atServer["userFechaN"] == "")
                << atServer.dump();
        EXPECT_EQ(Text("tMensaje"), Textos::Feedback_ArbolRegistro);
        session->ClickLoginLogoutBD();
        EXPECT_FALSE(Held());
    }
}

TEST_F(Accounts, FacebookLogInAgainstAHeldAccount) {
    // Ana (no Facebook id) and Bea (Facebook "fb-bea") exist
    Start();
    RegisterByForm("Bea", "Sanz", "bea@example.org");
    Click("popupSimple/Cerrar");
    {
        SocialStandIn social;
        session->SoController = &social;
        social.loggedIn = true;
        social.id = "fb-bea";
        session->SocialLoginResult(true);
        ASSERT_TRUE(WaitUntilShown("popupSimple"));
        EXPECT_EQ(Text("tMensaje"), Textos::Confirmar_AsociarCuentaFB);
        Click("btnSi");
        Settle();
        EXPECT_EQ(Held()->userFacebookId, "fb-bea");
        EXPECT_EQ(AtServerByFacebook("fb-bea")["userCorreo"], "bea@example.org");

        // the same id again: no question
        session->SocialLoginResult(true);
        Settle();
        EXPECT_FALSE(Shown("popupSimple"));
        session->SoController = nullptr;
    }
    Click("btnIngresarOut_settings");
    RegisterByForm("Ana", "Pérez", "ana@example.org");
    Click("popupSimple/Cerrar");
    const int anaId = Held()->userId;

    // associating Bea's Facebook id with Ana is refused: it belongs to Bea, who goes on
    SocialStandIn social;
    session->SoController = &social;
    social.loggedIn = true;
    social.id = "fb-bea";
    session->SocialLoginResult(true);
    ASSERT_TRUE(WaitUntilShown("popupSimple"));
    Click("btnSi");
    Settle();
    EXPECT_EQ(Text("tMensaje"), Textos::Feedback_NoAsociacionAlEstarRegistrado);
    EXPECT_EQ(Held()->userCorreo, "bea@example.org");
    Click("popupSimple/Cerrar");

    // another id than the held one: the switching question; no keeps Bea and logs out of
    // Facebook
    social.id = "fb-otra";
    session->SocialLoginResult(true);
    ASSERT_TRUE(WaitUntilShown("popupSimple"));
    EXPECT_EQ(Text("tMensaje"), Textos::Confirmar_LoginConFBConCuentaDeBDConOtroId);
    Click("btnNo");
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_EQ(social.logouts, 1);
    EXPECT_EQ(Held()->userCorreo, "bea@example.org");
    EXPECT_NE(Held()->userId, anaId);
}

}  // namespace
}  // namespace game
