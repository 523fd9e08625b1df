// The account flows of the main scene, played headless through the test driver against a real
// arbolada-server on a temporary SQLite file: the form's registration, log-in and log-out, the
// saved session at start-up, the data refresh, and the Facebook cases through the real social
// controller and the social network's local emulation, whose pages a headless person answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "engine/app/test_driver.h"
#include "engine/base/log.h"
#include "engine/core/scene.h"
#include "engine/platform/url_opener.h"
#include "engine/settings/settings.h"
#include "engine/social/facebook_client.h"
#include "game/account/session_manager.h"
#include "game/leaderboard/tab_manager.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/button_selection.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/game_controller.h"
#include "game/shell/save/save_file.h"
#include "game/social/social_controller.h"
#include "game/texts/textos.h"
#include "tests/support/online_world.h"
#include "tests/support/server_process.h"
#include "tools/arbolada_social_sim/social_sim.h"

namespace game {
namespace {

class Accounts : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::OnlineWorldOptions options;
        options.folderPrefix = "arbolada_accounts_";
        options.socialUsersFile = ARBOLADA_SAMPLE_USERS;
        options.socialDatabase = false;
        options.settings = {"social.dialog_timeout=20"};
        options.serverSettings = ServerSettings();
        world = std::make_unique<test_support::OnlineWorld>(options);
        ASSERT_TRUE(world->Ready());
        server = world->Server();
        social = world->Social();
        dataDir = world->DataDir();
        auto headless = std::make_unique<engine::HeadlessUrlOpener>();
        opener = headless.get();
        engine::UrlOpener::Install(std::move(headless));
    }
    void TearDown() override {
        driver.reset();
        world.reset();
    }
    virtual std::vector<std::string> ServerSettings() const { return {}; }

    // Starts the main scene afresh, as a new run of the program would, and lets the social
    // controller come up and report the start-up check.
    void Start() {
        driver.reset();
        engine::Log::ClearCaptured();
        driver = std::make_unique<engine::TestDriver>();
        SceneSettings settings;
        settings.dataDir = dataDir.string();
        WebService::ResumeSessionIn(dataDir);
        driver->LoadScene("main", [settings](engine::Scene& s) { BuildMainScene(s, settings); });
        driver->Frames(2);
        session = driver->Get("GameController").GetComponent<SessionManager>();
        ASSERT_NE(session, nullptr);
        driver->AdvanceGameTime(1.3);
        ASSERT_NE(session->SoController, nullptr);
        ASSERT_TRUE(driver->RunUntil([] { return !SocialController::isCheckingLogin(); }, 30));
        driver->RunFor(1.0);
    }
    // A Facebook log-in as the emulation's user `user`: the person answers the read page, then
    // the publish page.
    void FacebookLogIn(const std::string& user) {
        const std::size_t before = opener->Opened().size();
        session->ClickOnFB();
        for (std::size_t page = 1; page <= 2; ++page) {
            ASSERT_TRUE(
                driver->RunUntil([&] { return opener->Opened().size() >= before + page; }, 30));
            ASSERT_TRUE(engine::AnswerBrowserPage(opener->LastOpened(), user, {}));
        }
        ASSERT_TRUE(
            driver->RunUntil([&] { return session->connectedToFb || Shown("popupSimple"); }, 30));
        driver->RunFor(1.0);
    }
    bool FacebookSession() { return engine::FacebookClient::Current().IsLoggedIn(); }
    void WaitFacebookLoggedOut() {
        ASSERT_TRUE(driver->RunUntil([&] { return !FacebookSession(); }, 30));
        driver->Frames(2);
    }
    void Click(const std::string& path) { ASSERT_EQ(driver->Click(path).error, "") << path; }
    void Type(const std::string& path, const std::string& text) {
        ASSERT_EQ(driver->Type(path, text).error, "") << path;
    }
    std::string Text(const std::string& path) {
        engine::Result<std::string> text = driver->ReadText(path);
        EXPECT_EQ(text.error, "") << path;
        return text.value;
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
        ASSERT_EQ(driver->SetToggle("toggleInfoBrillora", true).error, "");
        Click("btnAceptar");
        Settle();
    }
    std::optional<User>& Held() { return DataManager::dataControl->BdUser(); }
    // The record of the player tied to Facebook id ID as the service keeps it, read with the
    // session the game holds (the player's own: to anyone else the e-mail, birth date and
    // location are empty).
    nlohmann::json AtServerByFacebook(const std::string& id) {
        server_test::Client client(server->Port());
        const int userId =
            client.User(std::string(WebService::GET_USUARIO_FB), "", id).value("userId", 0);
        client.UseSession(WebService::SessionToken());
        return client.User(std::string(WebService::GET_USUARIO), "", std::to_string(userId));
    }

    std::unique_ptr<test_support::OnlineWorld> world;
    server_test::ServerProcess* server = nullptr;
    std::filesystem::path dataDir;
    std::unique_ptr<engine::TestDriver> driver;
    SessionManager* session = nullptr;
    tools::SocialSim* social = nullptr;
    engine::HeadlessUrlOpener* opener = nullptr;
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

    // Facebook connected to the account (its id was empty: the association question)
    FacebookLogIn("1003");
    ASSERT_TRUE(Shown("popupSimple"));
    EXPECT_EQ(Text("tMensaje"), Textos::Confirmar_AsociarCuentaFB);
    Click("btnSi");
    Settle();
    EXPECT_EQ(Held()->userFacebookId, "1003");
    EXPECT_EQ(AtServerByFacebook("1003")["userCorreo"], "ana@example.org");

    // log-out: the account goes, the scores are zeroed in the saved file, Facebook too
    DataManager::dataControl->bestScore = 420;
    DataManager::dataControl->actualScore = 90;
    Click("btnIngresarOut_settings");
    EXPECT_FALSE(Held());
    WaitFacebookLoggedOut();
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

    // a registration given up at the terms brings no medal to the next log-in
    Click("btnIngresarOut_settings");
    Click("btnIngresar_settings");
    FillForm("Nuevo", "Jugador", "nuevo@example.org");
    Click("registroBtn");
    ASSERT_TRUE(WaitUntilShown("popupTerminos"));
    Click("ClickTerminos");
    EXPECT_FALSE(Shown("popupRegistroLogin"));
    Click("btnIngresar_settings");
    FillForm("Luis", "Gómez", "luis@example.org");
    Click("loginBtn");
    Settle();
    EXPECT_EQ(Held()->userId, luisId);
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_TRUE(session->IsInvoking("GetUserDataPeriodically"));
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

    Start();  // the social controller's start-up check finds no Facebook session
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userId, evaId);
    Settle();
    EXPECT_FALSE(Shown("popupBienvenida"));
    EXPECT_TRUE(session->IsInvoking("GetUserDataPeriodically"));

    // a change made elsewhere arrives with the next refresh
    server_test::Client client(server->Port());
    client.UseSession(WebService::SessionToken());  // the restored session, on another device
    ASSERT_FALSE(WebService::SessionToken().empty());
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

// The stored session comes back about a second after start-up; a player who opened the
// leaderboard screen and chose a tab before that keeps the tab.
TEST_F(Accounts, ATabChosenBeforeTheStoredSessionIsRestoredStaysChosen) {
    Start();
    RegisterByForm("Eva", "Ríos", "eva@example.org");
    ASSERT_TRUE(Held());

    driver.reset();
    engine::Log::ClearCaptured();
    driver = std::make_unique<engine::TestDriver>();
    SceneSettings scene;
    scene.dataDir = dataDir.string();
    driver->LoadScene("main", [scene](engine::Scene& s) { BuildMainScene(s, scene); });
    driver->Frames(2);
    session = driver->Get("GameController").GetComponent<SessionManager>();
    Click("ClickToLeaderboards");
    Click("VerTabClanes");
    ASSERT_FALSE(session->IsInvoking("GetUserDataPeriodically")) << "not restored yet";
    ASSERT_TRUE(
        driver->RunUntil([&] { return session->IsInvoking("GetUserDataPeriodically"); }, 30));
    driver->RunFor(1.0);
    EXPECT_TRUE(Shown("tabClanes"));
    EXPECT_FALSE(Shown("tabAmigos"));
    auto* tabs = driver->Get("leaderboards").GetComponent<TabManager>();
    EXPECT_EQ(tabs->lastTab, driver->Get("VerTabClanes").GetComponent<ButtonSelection>());
    EXPECT_EQ(Text("tituloTabMiClan"), Textos::Titulo_CrearClan);
}

// With the service down the player reads our own text; the network library's (English, with
// host and port) goes to the log.
TEST_F(Accounts, ServiceDownShowsOurErrorTextAndLogsTheLibrarysOne) {
    // A bound port that does not listen: every connection to it is refused.
    const int refusing = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
    engine::Settings down;
    ASSERT_TRUE(
        down.Set("service.url=https://localhost:" + std::to_string(ntohs(address.sin_port)) +
                 "/VIVERERIDADIREDIVE/Services/"));
    WebService::Configure(down);

    Start();
    OpenFormFromSettings();
    FillForm("Eva", "Ríos", "eva@example.org");
    Click("loginBtn");
    ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
    EXPECT_TRUE(Shown("popupSimple"));
    EXPECT_EQ(Text("tMensaje"), Textos::Feedback_Error);
    EXPECT_TRUE(engine::Log::Contains("El servicio no respondió: Failed to connect to localhost"));
    close(refusing);
}

TEST_F(Accounts, ARefreshAnswerDuringAFacebookScoreSaveOrAfterALogOutIsDropped) {
    Start();
    RegisterByForm("Rita", "Mora", "rita@example.org");
    const User kept = *Held();
    server_test::Client client(server->Port());
    client.UseSession(WebService::SessionToken());
    client.User(std::string(WebService::POST_USUARIOS_PUNTAJE),
                "{\"id\":" + std::to_string(kept.userId) + ",\"puntaje\":5000}");
    // the save starts once the lookup is on its way
    session->Call("GetUserDataPeriodically");
    SocialController::savingScore = true;  // as a Facebook score save that has just begun
    driver->RunFor(2);
    SocialController::savingScore = false;
    EXPECT_EQ(Held()->userPuntaje, kept.userPuntaje);

    // nor does an answer that arrives after the player logged out bring the account back
    session->Call("GetUserDataPeriodically");
    session->ClickLoginLogoutBD();
    driver->RunFor(2);
    EXPECT_FALSE(Held());
}

TEST_F(Accounts, FacebookRegistrationSendsTheBirthDateOnlyWhenTheProfileHasOne) {
    // the emulation's 1001 has a birth date (month/day/year), 1003 has none
    struct Case {
        const char* id;
        std::optional<std::string> birth;
        const char* email;
    } cases[] = {{"1001", "31/12/1990", "ana@example.com"},
                 {"1003", std::nullopt, "begona@example.com"}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FacebookLogIn(c.id);
        ASSERT_TRUE(WaitUntilShown("popupRegistroLogin"));
        ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
        EXPECT_FALSE(Shown("loginBtn"));  // from Facebook one can only register
        EXPECT_EQ(Text("popupRegistroLogin/email"), c.email);
        Click("registroBtn");
        ASSERT_TRUE(Shown("popupTerminos"));
        ASSERT_EQ(driver->SetToggle("toggleNada", true).error, "");
        Click("btnAceptar");
        Settle();
        ASSERT_TRUE(Held());
        EXPECT_EQ(Held()->userFacebookId, c.id);
        nlohmann::json atServer = AtServerByFacebook(c.id);
        EXPECT_EQ(atServer["userCorreo"], c.email);
        if (c.birth)
            EXPECT_EQ(atServer["userFechaN"], *c.birth);
        else
            EXPECT_TRUE(atServer["userFechaN"].is_null() || atServer["userFechaN"] == "")
                << atServer.dump();
        EXPECT_EQ(Text("tMensaje"), Textos::Feedback_ArbolRegistro);
        Click("popupSimple/Cerrar");
        session->ClickLoginLogoutBD();
        EXPECT_FALSE(Held());
        WaitFacebookLoggedOut();
    }
}

TEST_F(Accounts, FacebookLogInAgainstAHeldAccount) {
    Start();
    // Ana registers from Facebook (1001)
    FacebookLogIn("1001");
    ASSERT_TRUE(WaitUntilShown("popupRegistroLogin"));
    ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
    Click("registroBtn");
    ASSERT_EQ(driver->SetToggle("toggleInfoCorvana", true).error, "");
    Click("btnAceptar");
    Settle();
    ASSERT_TRUE(Held());
    const int anaId = Held()->userId;
    Click("popupSimple/Cerrar");

    // the Facebook button logs out of Facebook only
    session->ClickOnFB();
    WaitFacebookLoggedOut();
    ASSERT_TRUE(Held());

    // the same id as the held account's: no question
    FacebookLogIn("1001");
    Settle();
    EXPECT_FALSE(Shown("popupSimple"));
    EXPECT_EQ(Held()->userId, anaId);
    session->ClickOnFB();
    WaitFacebookLoggedOut();

    // another id: the switching question; no keeps Ana and logs out of Facebook
    FacebookLogIn("1004");
    ASSERT_TRUE(Shown("popupSimple"));
    EXPECT_EQ(Text("tMensaje"), Textos::Confirmar_LoginConFBConCuentaDeBDConOtroId);
    Click("btnNo");
    EXPECT_FALSE(Shown("popupSimple"));
    WaitFacebookLoggedOut();
    EXPECT_EQ(Held()->userId, anaId);

    // Carla, by form, asks to tie Ana's Facebook account to hers: refused, Ana goes on
    session->ClickLoginLogoutBD();
    RegisterByForm("Carla", "Vega", "carla@example.org");
    Click("popupSimple/Cerrar");
    ASSERT_NE(Held()->userId, anaId);
    FacebookLogIn("1001");
    ASSERT_TRUE(Shown("popupSimple"));
    EXPECT_EQ(Text("tMensaje"), Textos::Confirmar_AsociarCuentaFB);
    Click("btnSi");
    Settle();
    EXPECT_EQ(Text("tMensaje"), Textos::Feedback_NoAsociacionAlEstarRegistrado);
    EXPECT_EQ(Held()->userId, anaId);
    EXPECT_EQ(AtServerByFacebook("1001")["userCorreo"], "ana@example.com");
}

// A service that lets one request a second through: a log-in tried again at once is refused by
// its rate limit with status 429, and the player reads the service's own message in the popup,
// not the reply's JSON.
class AccountsBehindARateLimit : public Accounts {
protected:
    std::vector<std::string> ServerSettings() const override {
        return {"rate_limit=1", "rate_burst=1"};
    }
};

TEST_F(AccountsBehindARateLimit, ARefusedRequestShowsTheServicesMessageNotItsReply) {
    Start();
    OpenFormFromSettings();
    FillForm("Nadie", "Conocido", "nadie@example.org");
    std::vector<std::string> shown;
    for (int attempt = 0; attempt < 4; ++attempt) {
        Click("loginBtn");
        ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
        ASSERT_TRUE(Shown("popupSimple"));
        shown.push_back(Text("tMensaje"));
        Click("popupSimple/Cerrar");
    }
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        "Demasiadas solicitudes; intenta de nuevo más tarde."),
              shown.end())
        << ::testing::PrintToString(shown);
    for (const std::string& text : shown)
        EXPECT_EQ(text.find('{'), std::string::npos) << "a reply shown raw: " << text;
    EXPECT_TRUE(engine::Log::Contains("El servicio respondió con el estado 429: {\"mensaje\""));
}

// A service that asks the social network at every lookup (its answers not kept).
class AccountsAskingTheNetworkEveryTime : public Accounts {
protected:
    std::vector<std::string> ServerSettings() const override { return {"social.check_cache_s=0"}; }
};

// A lookup by Facebook id gives a session only with that person's own access token, as the
// social network itself vouches for it: the game's Facebook log-in gets one and acts with it;
// another person's token, a forged one and a revoked grant bind nothing.
TEST_F(AccountsAskingTheNetworkEveryTime,
       AFacebookLookUpBindsASessionOnlyToATokenTheNetworkVouchesFor) {
    server_test::Client client(server->Port());
    for (const auto& [id, nombre] : {std::pair{"1001", "Ana"}, std::pair{"1002", "José"}}) {
        const nlohmann::json body = {{"userFacebookId", id},
                                     {"userNombre", nombre},
                                     {"userApellido", "Social"},
                                     {"userCorreo", std::string(id) + "@example.org"}};
        ASSERT_NE(server_test::Mensaje(client.User("addUser", body.dump())).find("correctamente"),
                  std::string::npos);
    }
    auto tokenFile = [&] {
        std::ifstream in(dataDir / "social_session.json");
        return nlohmann::json::parse(in).at("access_token").get<std::string>();
    };
    Start();
    FacebookLogIn("1002");
    Settle();
    ASSERT_TRUE(Held());
    const std::string joseToken = tokenFile();
    session->ClickLoginLogoutBD();
    WaitFacebookLoggedOut();
    EXPECT_EQ(WebService::SessionToken(), "") << "a log-out forgets the session";

    FacebookLogIn("1001");
    Settle();
    ASSERT_TRUE(Held());
    const int anaId = Held()->userId;
    const std::string anaToken = tokenFile();
    ASSERT_NE(WebService::SessionToken(), "") << "the game's Facebook log-in gave a session";
    client.UseSession(WebService::SessionToken());
    EXPECT_EQ(server_test::Mensaje(client.User(
                  "actualizarPuntaje",
                  nlohmann::json{{"id", std::to_string(anaId)}, {"puntaje", "300"}}.dump())),
              "3");

    const std::string lookUp =
        "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/"
        "GetUsuarioxFacebook/1001";
    auto sessionFor = [&](const std::string& socialToken) {
        server_test::RawReply reply =
            client.Get(lookUp, {{"X-Arbolada-Social-Token", socialToken}});
        const auto outer = nlohmann::json::parse(reply.body, nullptr, false);
        const auto inner = nlohmann::json::parse(
            outer.value("GetUsuarioxFacebookResult", std::string()), nullptr, false);
        EXPECT_EQ(inner.is_object() ? inner.value("userId", 0) : 0, anaId)
            << "the lookup still answers: " << reply.body;
        return reply.session;
    };
    EXPECT_NE(sessionFor(anaToken), "");
    EXPECT_EQ(sessionFor(joseToken), "") << "another person's token";
    EXPECT_EQ(sessionFor("EAA" + std::string(24, 'x')), "") << "a forged token";
    auto revoke = engine::HttpRequest::Post(social->BaseUrl() + "me/permissions",
                                            "method=delete&access_token=" + anaToken,
                                            "Content-Type", "application/x-www-form-urlencoded");
    revoke.Send();
    ASSERT_TRUE(driver->RunUntil([&] { return revoke.IsDone(); }, 30));
    ASSERT_EQ(revoke.Status(), 200) << revoke.Body();
    EXPECT_EQ(sessionFor(anaToken), "") << "a revoked grant";
}

// Sessions that last a second: an operation refused for an expired session logs the held
// player in again (a new session, the same account), and a player the service no longer logs in
// goes back to the logged-out state.
class AccountsWithShortSessions : public Accounts {
protected:
    std::vector<std::string> ServerSettings() const override { return {"session_ttl_s=1"}; }
    // Reports a score through the game's client, as the game over does, once the session
    // has expired; returns the error text.
    std::optional<std::string> ScoreAfterExpiry() {
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        std::optional<std::string> error;
        bool done = false;
        session->StartTask(WebService::ActualizarPuntaje(
            Held()->userId, 100, [&](std::int32_t, std::optional<std::string> e) {
                error = std::move(e);
                done = true;
            }));
        EXPECT_TRUE(driver->RunUntil([&] { return done; }, 30));
        return error;
    }
};

TEST_F(AccountsWithShortSessions, AnExpiredSessionLogsThePlayerInAgainOrOut) {
    Start();
    RegisterByForm("Eva", "Ríos", "eva@example.org");
    Click("popupSimple/Cerrar");
    ASSERT_TRUE(Held());
    const int evaId = Held()->userId;
    const std::string first = WebService::SessionToken();
    ASSERT_NE(first, "");

    EXPECT_EQ(ScoreAfterExpiry(), WebService::SESSION_REFUSED);
    ASSERT_TRUE(driver->RunUntil([&] { return !WebService::SessionToken().empty(); }, 30));
    EXPECT_NE(WebService::SessionToken(), first);
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userId, evaId);

    // the record the game holds no longer logs in (changed on another device): logged out
    Held()->userCorreo = "otra@example.org";
    EXPECT_EQ(ScoreAfterExpiry(), WebService::SESSION_REFUSED);
    ASSERT_TRUE(driver->RunUntil([&] { return !Held(); }, 30));
    EXPECT_EQ(WebService::SessionToken(), "");
}

// A refresh while the session has expired reads the player's record as anyone may (no e-mail,
// birth date or location): the device keeps its own, and the background log-in after the next
// refusal is made with them.
TEST_F(AccountsWithShortSessions, ARefreshAfterExpiryKeepsTheOwnDetailsForTheNextLogIn) {
    Start();
    RegisterByForm("Eva", "Ríos", "eva@example.org");
    Click("popupSimple/Cerrar");
    ASSERT_TRUE(Held());
    Held()->userFechaN = "04/05/1996";  // as the registration from the social profile keeps it
    const User own = *Held();
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // medals won elsewhere, which the refresh brings
    server_test::Client client(server->Port());
    client.UseSession(WebService::SessionToken());
    ASSERT_EQ(
        server_test::Mensaje(client.User(
            "login",
            nlohmann::json{{"nombre", "Eva"}, {"apellido", "Ríos"}, {"correo", "eva@example.org"}}
                .dump())),
        "");
    client.UseSession(client.LastSession());
    client.User(std::string(WebService::POST_USUARIOS_PUNTAJE),
                "{\"id\":" + std::to_string(own.userId) + ",\"puntaje\":500}");
    session->Call("GetUserDataPeriodically");
    ASSERT_TRUE(driver->RunUntil([&] { return Held() && Held()->userPuntaje == 5; }, 30));
    EXPECT_EQ(Held()->userCorreo, "eva@example.org");
    EXPECT_EQ(Held()->userFechaN, "04/05/1996");
    EXPECT_EQ(Held()->userNombre, "Eva");

    EXPECT_EQ(ScoreAfterExpiry(), WebService::SESSION_REFUSED);
    ASSERT_TRUE(driver->RunUntil([&] { return !WebService::SessionToken().empty(); }, 30));
    ASSERT_TRUE(Held()) << "the background log-in found the player";
    EXPECT_EQ(Held()->userId, own.userId);
}

// The log-out ends the session on the service too: a copy of the token acts for nobody.
TEST_F(Accounts, TheLogOutEndsTheSessionOnTheService) {
    Start();
    RegisterByForm("Eva", "Ríos", "eva@example.org");
    Click("popupSimple/Cerrar");
    ASSERT_TRUE(Held());
    const int evaId = Held()->userId;
    const std::string token = WebService::SessionToken();
    ASSERT_NE(token, "");
    server_test::Client copy(server->Port());
    copy.UseSession(token);
    const std::string score = "{\"id\":\"" + std::to_string(evaId) + "\",\"puntaje\":\"0\"}";
    ASSERT_EQ(
        server_test::Mensaje(copy.User(std::string(WebService::POST_USUARIOS_PUNTAJE), score)),
        "0");
    Click("btnIngresarOut_settings");
    EXPECT_FALSE(Held());
    EXPECT_EQ(WebService::SessionToken(), "");
    ASSERT_TRUE(driver->RunUntil(
        [&] {
            return server_test::Mensaje(copy.User(std::string(WebService::POST_USUARIOS_PUNTAJE),
                                                  score)) == WebService::SESSION_REFUSED;
        },
        30));
}

// Short sessions, and a service whose check of access tokens with the social network fails
// (the network unreachable from it): its Facebook lookups find the player but give no session.
class AccountsWithoutTheSocialCheck : public AccountsWithShortSessions {
protected:
    std::vector<std::string> ServerSettings() const override {
        return {"session_ttl_s=1", "social.graph_url=http://127.0.0.1:1/"};
    }
};

// Such a lookup logs nobody out: the background log-in after an expired session falls back to
// the player's name and e-mail, and a Facebook log-in on a logged-out device logs in by the
// names the service shows and the profile's e-mail.
TEST_F(AccountsWithoutTheSocialCheck, ALookUpWithoutASessionFallsBackToTheLogInByNameAndEMail) {
    Start();
    FacebookLogIn("1001");
    ASSERT_TRUE(WaitUntilShown("popupRegistroLogin"));
    ASSERT_TRUE(WaitUntilHidden("feedback_loading"));
    Click("registroBtn");
    ASSERT_EQ(driver->SetToggle("toggleNada", true).error, "");
    Click("btnAceptar");
    Settle();
    Click("popupSimple/Cerrar");
    ASSERT_TRUE(Held());
    const User ana = *Held();
    ASSERT_EQ(ana.userFacebookId, "1001");

    EXPECT_EQ(ScoreAfterExpiry(), WebService::SESSION_REFUSED);
    ASSERT_TRUE(driver->RunUntil([&] { return !WebService::SessionToken().empty(); }, 30));
    ASSERT_TRUE(Held()) << "a lookup without a session logged the player out";
    EXPECT_EQ(Held()->userId, ana.userId);
    EXPECT_EQ(Held()->userCorreo, ana.userCorreo);

    session->ClickLoginLogoutBD();
    WaitFacebookLoggedOut();
    ASSERT_FALSE(Held());
    FacebookLogIn("1001");
    Settle();
    ASSERT_TRUE(Held());
    EXPECT_EQ(Held()->userId, ana.userId);
    EXPECT_EQ(Held()->userCorreo, "ana@example.com") << "the whole record, from the log-in";
    EXPECT_NE(WebService::SessionToken(), "");
    EXPECT_FALSE(Shown("popupRegistroLogin"));
}

// The program itself, played by its script driver: a registration by form, then a new run
// that starts logged in from the saved session.
TEST_F(Accounts, TheProgramRegistersByFormAndStartsLoggedInNextTime) {
    const std::filesystem::path script = dataDir / "registro.txt";
    // Plays `lines`; the driver's messages are left in out.txt.
    auto play = [&](const std::string& lines) {
        std::ofstream(script) << lines;
        const std::string base = social->BaseUrl();
        std::string command = std::string(ARBOLADA_PROGRAM) + " --headless --fast --script '" +
                              script.string() + "' --data-dir '" + dataDir.string() + "'";
        for (const std::string& s :
             {"service.url=https://localhost:" + std::to_string(server->Port()) +
                  "/VIVERERIDADIREDIVE/Services/",
              "service.ca=" + server_test::Certificate().certFile, "social.graph_url=" + base,
              "social.dialog_url=" + base + "dialog/oauth",
              "social.token_url=" + base + "oauth/access_token"})
            command += " --set '" + s + "'";
        const int code =
            std::system((command + " > '" + (dataDir / "out.txt").string() + "' 2>&1").c_str());
        std::ifstream out(dataDir / "out.txt");
        std::string seen((std::istreambuf_iterator<char>(out)), {});
        EXPECT_EQ(seen.find("script line"), std::string::npos) << seen;
        return code;
    };
    EXPECT_EQ(play("wait-until-shown popupBienvenida 20\n"
                   "click ClickLoginLogoutBD\n"
                   "expect-shown popupRegistroLogin\n"
                   "type popupRegistroLogin/nombre Inés\n"
                   "type popupRegistroLogin/apellido Ñúñez\n"
                   "type popupRegistroLogin/email ines@example.org\n"
                   "click registroBtn\n"
                   "wait-until-shown popupTerminos\n"
                   "toggle toggleInfoBrillora on\n"
                   "click btnAceptar\n"
                   "wait-until-shown iMedalla\n"
                   "wait 0.5\n"
                   "expect-text tMensaje " +
                   Textos::Feedback_ArbolRegistro +
                   "\n"
                   "click popupSimple/Cerrar\n"
                   "click ClickSettings\n"
                   "expect-shown btnIngresarOut_settings\n"
                   "quit\n"),
              0);
    EXPECT_EQ(play("wait-until-shown mainMenu 20\n"
                   "wait 3\n"
                   "expect-hidden popupBienvenida\n"
                   "click ClickSettings\n"
                   "expect-shown btnIngresarOut_settings\n"
                   "expect-hidden btnIngresar_settings\n"
                   "quit\n"),
              0);
}

}  // namespace
}  // namespace game
