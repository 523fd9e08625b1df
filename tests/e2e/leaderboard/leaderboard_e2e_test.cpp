// The game's online side played headless through the script driver, against the real
// arbolada-server (on a SQLite file) and the social network's emulation with a few friends:
// scores and trees at game over, the best score on the social network, the connection notice,
// the leaderboard screen with the friends ranking, and the shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/app/task_runner.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/net/http_request.h"
#include "engine/platform/package_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/recycling_list.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/game_controller.h"
#include "game/shell/save/player_data.h"
#include "game/social/social_controller.h"
#include "tests/support/headless_game.h"
#include "tests/support/online_world.h"
#include "tests/support/server_process.h"
#include "tools/arbolada_social_sim/social_sim.h"

namespace game {
namespace {

// The player Ana (1001) and her friends: José with an account and medals, Begoña with an account
// and no medals, Sofía without an account. Scores put them in the order José, Ana, Sofía, Begoña.
const char* const USERS = R"({"users":[
 {"id":"1001","first_name":"Ana","last_name":"Pérez","email":"ana@example.com",
  "friends":["1002","1003","1004"],"score":120},
 {"id":"1002","first_name":"José","last_name":"Núñez","email":"jose@example.com","score":450},
 {"id":"1003","first_name":"Begoña","last_name":"Ibáñez","email":"begona@example.com","score":5},
 {"id":"1004","first_name":"Sofía","last_name":"Muñoz","email":"sofia@example.com","score":90},
 {"id":"1005","first_name":"Martín","last_name":"Araya","email":"martin@example.com"}
]})";

template <typename Result, typename Operation>
Result Call(Operation operation) {
    Result out{};
    EXPECT_TRUE(engine::RunTaskToEnd(
        operation([&out](Result r, std::optional<std::string>) { out = std::move(r); }), 60));
    return out;
}

class LeaderboardFlow : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        test_support::OnlineWorldOptions options;
        options.folderPrefix = "arbolada_leaderboard_";
        // one tree per 10 points, so the 30 points of one won micro-game earn trees
        options.serverSettings = {"points_per_tree=10"};
        options.serverSettings.insert(options.serverSettings.end(), extraServerSettings.begin(),
                                      extraServerSettings.end());
        options.socialUsers = USERS;
        world = std::make_unique<test_support::OnlineWorld>(options);
        ASSERT_TRUE(world->Ready());
        dataDir = world->DataDir();
        server = world->Server();
        sim = world->Social();
    }

    void TearDown() override {
        host.reset();
        world.reset();
        TabAmigosController::Configure(engine::Settings());
    }

    // A service account tied to social id `fbId`, with `medals` trees (reported before the game
    // starts); returns it as the service keeps it.
    User Account(const std::string& fbId, const std::string& name, const std::string& surname,
                 std::int64_t medalScore = 0) {
        EXPECT_TRUE(Call<bool>([&](auto cb) {
            return WebService::RegistrarUsuario(
                ParcialUserConFN(fbId, name, surname, name + "@example.org", "01/02/2000", "Lima",
                                 "S", "N"),
                cb);
        }));
        auto user = Call<std::optional<User>>(
            [&](auto cb) { return WebService::Login(name, surname, name + "@example.org", cb); });
        EXPECT_TRUE(user);
        if (user && medalScore > 0)
            Call<std::int32_t>([&](auto cb) {
                return WebService::ActualizarPuntaje(user->userId, medalScore, cb);
            });
        return Call<std::optional<User>>(
                   [&](auto cb) { return WebService::BuscarUsuario(user->userId, cb); })
            .value_or(User{});
    }

    // The save file of a player who has played before, logged in as `account` when given.
    void WriteSave(std::optional<User> account, std::int32_t bestScore = 0) {
        PlayerData data;
        data.bestScore = bestScore;
        data.gamesPlayed = 1;
        data.termsAccepted = true;
        data.seemsToHaveRated = true;
        // beside it the session of the account's log-in, as the game keeps it
        WebService::SetSessionToken({});
        if (account) {
            EXPECT_TRUE(Call<std::optional<User>>([&](auto cb) {
                return WebService::Login(account->userNombre, account->userApellido,
                                         account->userCorreo, cb);
            }));
        }
        data.bdUser = std::move(account);
        std::ofstream(dataDir / "savedData.dat", std::ios::binary) << EncodePlayerData(data);
    }

    PlayerData ReadSave() {
        std::ifstream in(dataDir / "savedData.dat", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return DecodePlayerData(bytes).value;
    }

    // Starts the game and waits for the main menu (and the social controller behind it).
    void Start() {
        host = test_support::OpenHeadlessGame(dataDir);
        ASSERT_NE(host, nullptr);
        host->StepFrame();
        Play("wait-until-shown mainMenu 15\nframes 120\n");
        controller = host->GetRuntime().Find("GameController")->GetComponent<GameController>();
        ASSERT_NE(controller->SoController(), nullptr);
    }

    // Plays `script` on the running game (which goes on afterwards, unlike the program's single
    // script); a failed line fails the test with the driver's message.
    void Play(const std::string& script) {
        std::string messages;
        EXPECT_EQ(test_support::PlayScript(*host, script, messages), 0) << messages;
    }

    // The interactive social login as `id`, granting everything on both pages.
    void SocialLogin(const std::string& id) {
        controller->SoController()->Login();
        Play("frames 5\nbrowser " + id + "\nframes 60\nbrowser " + id + "\nframes 60\n");
        ASSERT_TRUE(controller->ConnectedToFB());
    }

    // Plays one game to its end: a plain script cannot win the micro-games, so the game is lost
    // three times by running out of time, with 0 points.
    void PlayToGameOver() { Play("click StartGame\nwait-until-shown gameOver 120\nframes 30\n"); }

    // Posts `points` as the last game's score, as the game over does, while its panel is shown.
    void PostScore(std::int32_t points) {
        DataManager::dataControl->actualScore = points;
        controller->PublicGameScore();
        Play("frames 30\n");
    }

    std::string Text(const std::string& path) {
        engine::GameObject* o = host->GetRuntime().Find(path);
        if (!o) return "<no " + path + ">";
        auto* t = o->GetComponent<engine::Text>();
        return t ? t->text : "<no text on " + path + ">";
    }
    bool Shown(const std::string& path) {
        engine::GameObject* o = host->GetRuntime().Find(path);
        return o && o->ActiveInHierarchy();
    }

    int RankingRows() {
        return host->GetRuntime()
            .Find("verticalScroll")
            ->GetComponent<engine::RecyclingList>()
            ->TotalCount();
    }

    // The social network's own record of the player's score.
    std::int64_t SocialScore() {
        std::ifstream in(dataDir / "social_session.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::string token = nlohmann::json::parse(text).at("access_token").get<std::string>();
        auto r = engine::HttpRequest::Get(sim->BaseUrl() + "me/scores?access_token=" + token);
        r.Send();
        Play("frames 10\n");
        EXPECT_TRUE(r.IsDone());
        nlohmann::json d = nlohmann::json::parse(r.Response().body, nullptr, false);
        if (!d.is_object() || !d.contains("data") || d["data"].empty()) return -1;
        return d["data"][0].value("score", std::int64_t{-1});
    }

    // Further server settings of a variant of these flows.
    std::vector<std::string> extraServerSettings;
    std::unique_ptr<test_support::OnlineWorld> world;
    std::filesystem::path dataDir;
    server_test::ServerProcess* server = nullptr;
    tools::SocialSim* sim = nullptr;
    std::unique_ptr<engine::SdlAppHost> host;
    GameController* controller = nullptr;
};

TEST_F(LeaderboardFlow, FriendsRankingInTheSocialOrderWithMedalsAndTheOwnRowGrey) {
    User ana = Account("1001", "Ana", "Pérez", 40);
    User jose = Account("1002", "José", "Núñez", 70);
    Account("1003", "Begoña", "Ibáñez");
    ASSERT_GT(jose.userPuntaje, 0);
    WriteSave(ana);
    Start();
    SocialLogin("1001");
    Play(
        "click ClickToLeaderboards\n"
        "expect-shown leaderboards\n"
        "expect-text tituloTabMiClan Crear\n"
        "wait-until-shown verticalScroll/row3 10\n"
        "frames 60\n"
        "expect-hidden tabAmigos/t_Mensajes\n"
        "expect-text verticalScroll/row0/posicion 1.\n"
        "expect-text verticalScroll/row0/puntos 450\n"
        "expect-text verticalScroll/row1/posicion 2.\n"
        "expect-text verticalScroll/row1/puntos 120\n"
        "expect-text verticalScroll/row3/posicion 4.\n");
    // the social network's name, one blank and no surname (a script line cannot end in a blank)
    EXPECT_EQ(Text("verticalScroll/row0/nombre"), "José Núñez ");
    EXPECT_EQ(Text("verticalScroll/row1/nombre"), "Ana Pérez ");
    EXPECT_EQ(Text("verticalScroll/row2/nombre"), "Sofía Muñoz ");
    EXPECT_EQ(Text("verticalScroll/row3/nombre"), "Begoña Ibáñez ");
    // medals as the service keeps them; a friend without an account, or without medals, has none
    EXPECT_EQ(Text("verticalScroll/row0/medallas"), std::to_string(jose.userPuntaje));
    EXPECT_TRUE(Shown("verticalScroll/row0/medalla"));
    EXPECT_TRUE(Shown("verticalScroll/row1/medalla"));
    EXPECT_FALSE(Shown("verticalScroll/row2/medalla"));
    EXPECT_FALSE(Shown("verticalScroll/row3/medalla"));
    // the player's own row is grey, the others are not (the row's tinted shape)
    auto tint = [&](const std::string& row) {
        return host->GetRuntime()
            .Find("verticalScroll/" + row + "/forma")
            ->GetComponent<engine::Image>()
            ->color;
    };
    EXPECT_EQ(tint("row1").a, 0.5f);
    EXPECT_EQ(tint("row1").r, 0.0f);
    EXPECT_EQ(tint("row0").a, 1.0f);
    EXPECT_EQ(tint("row2").a, 1.0f);

    // back to the menu, and again: the ranking is asked for anew
    Play(
        "click leaderboards/ClickBackToMain\nexpect-shown mainMenu\nexpect-hidden leaderboards\n"
        "click ClickToLeaderboards\nframes 60\nexpect-text verticalScroll/row0/puntos 450\n");
}

// The service's list of all users is kept between visits of the friends tab: a visit within the
// keep time gives the medals from the kept list without asking again; the player's own score
// changing, or the list growing older than the keep time, makes the next visit ask again.
TEST_F(LeaderboardFlow, FriendsTabKeepsTheUsersListUntilItAgesOrTheOwnScoreChanges) {
    engine::Settings keep;
    ASSERT_TRUE(keep.Set("leaderboard.users_keep=20"));
    TabAmigosController::Configure(keep);
    User ana = Account("1001", "Ana", "Pérez", 40);
    Account("1002", "José", "Núñez", 70);
    User begona = Account("1003", "Begoña", "Ibáñez");
    WriteSave(ana);
    Start();
    SocialLogin("1001");
    // Begoña (the last row) earns medals on another device
    server_test::Client device(server->Port());
    device.User("login",
                nlohmann::json{
                    {"nombre", "Begoña"}, {"apellido", "Ibáñez"}, {"correo", "Begoña@example.org"}}
                    .dump());
    device.UseSession(device.LastSession());
    auto earn = [&](std::int64_t points) {
        device.User("actualizarPuntaje", nlohmann::json{{"id", std::to_string(begona.userId)},
                                                        {"puntaje", std::to_string(points)}}
                                             .dump());
        return Call<std::optional<User>>(
                   [&](auto cb) { return WebService::BuscarUsuario(begona.userId, cb); })
            .value_or(User{})
            .userPuntaje;
    };
    auto visit = [&] {
        Play(
            "click ClickToLeaderboards\nwait-until-shown verticalScroll/row3 10\nframes 30\n"
            "expect-text verticalScroll/row0/puntos 450\n");
    };
    auto leave = [&] { Play("click leaderboards/ClickBackToMain\nexpect-shown mainMenu\n"); };

    visit();
    EXPECT_FALSE(Shown("verticalScroll/row3/medalla"));
    const std::int64_t first = earn(500);
    ASSERT_GT(first, 0);
    leave();
    visit();
    EXPECT_FALSE(Shown("verticalScroll/row3/medalla")) << "the kept list serves the visit";

    // the player's own score reaches the service: the next visit asks again
    PostScore(30);
    leave();
    visit();
    EXPECT_TRUE(Shown("verticalScroll/row3/medalla"));
    EXPECT_EQ(Text("verticalScroll/row3/medallas"), std::to_string(first));

    // more medals for Begoña: kept for 20 s of clock time, asked for again after that
    const std::int64_t second = earn(900);
    ASSERT_GT(second, first);
    leave();
    visit();
    EXPECT_EQ(Text("verticalScroll/row3/medallas"), std::to_string(first));
    leave();
    Play("wait 21\n");
    visit();
    EXPECT_EQ(Text("verticalScroll/row3/medallas"), std::to_string(second));
}

TEST_F(LeaderboardFlow, OwnRowRecognisedBySocialIdAndClanMemberSeesMiClan) {
    User ana = Account("1001", "Ana", "Pérez");
    std::int32_t clan = Call<std::int32_t>([&](auto cb) {
        return WebService::CrearClan("Robles", "Plantamos", "RBL", ana.userId, cb);
    });
    ASSERT_GT(clan, 0);
    ana = Call<std::optional<User>>([&](auto cb) {
              return WebService::BuscarUsuario(ana.userId, cb);
          }).value();
    ASSERT_GT(ana.userClanId, 0);
    // the record held on the device knows the social id only
    User held = ana;
    held.userId = 999999;
    WriteSave(held);
    Start();
    SocialLogin("1001");
    Play(
        "click ClickToLeaderboards\nexpect-text tituloTabMiClan Mi Clan\n"
        "wait-until-shown verticalScroll/row1 10\n");
    auto* row = host->GetRuntime().Find("verticalScroll/row1/forma");
    EXPECT_EQ(row->GetComponent<engine::Image>()->color.a, 0.5f);
}

TEST_F(LeaderboardFlow, GameOverWithAnAccountShowsTheTreesAndKeepsThemOffTheSaveFile) {
    User ana = Account("1001", "Ana", "Pérez");
    WriteSave(ana);
    Start();
    // a game of 0 points: the service grants nothing and the panel shows no tree line
    PlayToGameOver();
    EXPECT_TRUE(
        engine::Log::Contains("Puntaje nuevo fue guardado en la BD, se recibieron medallas"));
    EXPECT_FALSE(Shown("gameOver/fondoTextArboles"));
    EXPECT_EQ(DataManager::dataControl->BdUser()->userPuntaje, 0);

    // 30 points at 10 points a tree: three trees, added to the held record only
    PostScore(30);
    EXPECT_TRUE(Shown("gameOver/fondoTextArboles"));
    EXPECT_EQ(Text("gameOver/numArboles"), "3");
    EXPECT_EQ(Text("gameOver/textArboles"), "árboles");
    EXPECT_EQ(DataManager::dataControl->BdUser()->userPuntaje, 3);
    EXPECT_EQ(ReadSave().bdUser->userPuntaje, 0);
    auto served = Call<std::optional<User>>(
        [&](auto cb) { return WebService::BuscarUsuario(ana.userId, cb); });
    ASSERT_TRUE(served);
    EXPECT_EQ(served->userPuntaje, 3);
}

// Sessions of a second: each game is played past its session's life.
// A service whose list of all players holds the first two only, as a large one holds the first
// `users_limit` (10,000 by default).
class LeaderboardFlowPastTheUsersLimit : public LeaderboardFlow {
protected:
    void SetUp() override {
        extraServerSettings = {"users_limit=2", "access_log=on"};
        LeaderboardFlow::SetUp();
    }
    // The accounts in the order that puts the friend José past the list's limit.
    void Accounts() {
        ana = Account("1001", "Ana", "Pérez", 40);
        ana.userCorreo = "Ana@example.org";  // a service without sessions gives it to nobody
        Account("1003", "Begoña", "Ibáñez");
        jose = Account("1002", "José", "Núñez", 70);
        ASSERT_GT(jose.userId, 2);
        ASSERT_GT(jose.userPuntaje, 0);
    }
    // The server's log once it shows LINE (its lines come a moment after their replies).
    std::string Logged(const std::string& line) {
        std::string log = server->Output();
        for (int i = 0; i < 200 && log.find(line) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            log = server->Output();
        }
        return log;
    }
    User ana, jose;
};

// The friends' medals come from the friends' own records, asked for by their social-network
// ids: a friend who joined after the list of all players was full gets theirs.
TEST_F(LeaderboardFlowPastTheUsersLimit, AFriendWhoJoinedLateGetsTheirMedals) {
    Accounts();
    WriteSave(ana);
    Start();
    SocialLogin("1001");
    Play(
        "click ClickToLeaderboards\nwait-until-shown verticalScroll/row3 10\nframes 60\n"
        "expect-text verticalScroll/row0/puntos 450\n");
    EXPECT_TRUE(Shown("verticalScroll/row0/medalla"));
    EXPECT_EQ(Text("verticalScroll/row0/medallas"), std::to_string(jose.userPuntaje));
    EXPECT_EQ(Text("verticalScroll/row1/medallas"), std::to_string(ana.userPuntaje));
    const std::string log = Logged("GetUsuariosxFacebook 200");
    EXPECT_NE(log.find("GetUsuariosxFacebook 200"), std::string::npos) << log;
    EXPECT_EQ(log.find("GetAllUsuarios"), std::string::npos) << log;
}

class LeaderboardFlowWithoutSessions : public LeaderboardFlowPastTheUsersLimit {
protected:
    void SetUp() override {
        extraServerSettings = {"users_limit=2", "access_log=on", "auth=open"};
        LeaderboardFlow::SetUp();
    }
};

// A service that never gives a session speaks only the protocol's requests: the medals come from
// its list of all players (a friend past its limit has none).
TEST_F(LeaderboardFlowWithoutSessions, TheMedalsComeFromTheListOfAllPlayers) {
    Accounts();
    WriteSave(ana);
    Start();
    SocialLogin("1001");
    Play(
        "click ClickToLeaderboards\nwait-until-shown verticalScroll/row3 10\nframes 60\n"
        "expect-text verticalScroll/row0/puntos 450\n");
    EXPECT_EQ(Text("verticalScroll/row1/medallas"), std::to_string(ana.userPuntaje));
    EXPECT_FALSE(Shown("verticalScroll/row0/medalla"));
    const std::string log = Logged("GetAllUsuarios 200");
    EXPECT_NE(log.find("GetAllUsuarios 200"), std::string::npos) << log;
    EXPECT_EQ(log.find("GetUsuariosxFacebook"), std::string::npos) << log;
}

class LeaderboardFlowWithShortSessions : public LeaderboardFlow {
protected:
    void SetUp() override {
        extraServerSettings = {"session_ttl_s=1"};
        LeaderboardFlow::SetUp();
    }
};

// A game's score refused because the session expired is not lost: the game logs the player in
// again in the background and sends the same report once more, and the trees of that game show
// on its panel; the player stays logged in.
TEST_F(LeaderboardFlowWithShortSessions, AScoreRefusedForAnExpiredSessionArrivesAfterALogIn) {
    User ana = Account("1001", "Ana", "Pérez");
    WriteSave(ana);
    Start();
    const std::string first = WebService::SessionToken();
    ASSERT_NE(first, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    PlayToGameOver();
    Play("frames 60\n");
    EXPECT_TRUE(
        engine::Log::Contains("Puntaje nuevo fue guardado en la BD, se recibieron medallas"));
    EXPECT_NE(WebService::SessionToken(), first) << "a new session, from the background log-in";

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    PostScore(30);
    Play("frames 60\n");
    EXPECT_TRUE(Shown("gameOver/fondoTextArboles"));
    EXPECT_EQ(Text("gameOver/numArboles"), "3");
    ASSERT_TRUE(DataManager::dataControl->BdUser()) << "still logged in";
    EXPECT_EQ(DataManager::dataControl->BdUser()->userPuntaje, 3);
    auto served = Call<std::optional<User>>(
        [&](auto cb) { return WebService::BuscarUsuario(ana.userId, cb); });
    ASSERT_TRUE(served);
    EXPECT_EQ(served->userPuntaje, 3) << "the report was taken once";
}

TEST_F(LeaderboardFlow, WithoutAnAccountNothingIsSentAndTheTabsStayAsTheyWere) {
    WriteSave(std::nullopt);
    Start();
    PlayToGameOver();
    EXPECT_FALSE(engine::Log::Contains("Puntaje nuevo fue guardado"));
    EXPECT_FALSE(engine::Log::Contains("error al intentar guardar puntaje"));
    EXPECT_FALSE(Shown("gameOver/fondoTextArboles"));
    Play(
        "click gameOver/ClickBackToMain\nwait-until-shown mainMenu 10\n"
        "click ClickToLeaderboards\nframes 30\nexpect-shown leaderboards\n"
        "expect-text tituloTabMiClan Crear\nexpect-hidden itemListaView\n"
        "expect-hidden tabAmigos/t_Mensajes\n");
}

TEST_F(LeaderboardFlow, AccountWithoutSocialSessionShowsAnEmptyListAndNoMessage) {
    WriteSave(Account("1001", "Ana", "Pérez"));
    Start();
    Play(
        "click ClickToLeaderboards\nframes 30\nexpect-shown tabAmigos\n"
        "expect-hidden itemListaView\nexpect-hidden tabAmigos/t_Mensajes\n");
    EXPECT_FALSE(engine::Log::Contains("VerTabAmigos"));
}

TEST_F(LeaderboardFlow, NewBestScoreReachesTheSocialNetworkAndALowerOneDoesNot) {
    WriteSave(std::nullopt, 0);
    Start();
    SocialLogin("1001");
    ASSERT_EQ(SocialScore(), 120);
    // the best score rises to 200: the social network's 120 is lower and is replaced
    DataManager::dataControl->bestScore = 200;
    controller->PublicNewBestScore();
    Play("frames 60\n");
    EXPECT_EQ(SocialScore(), 200);
    // a game of 0 points does not beat the best score: nothing is sent
    PlayToGameOver();
    EXPECT_EQ(SocialScore(), 200);
}

TEST_F(LeaderboardFlow, SocialNetworkDownShowsTheNoticeForItsTimeAndTheErrorInTheTab) {
    WriteSave(Account("1001", "Ana", "Pérez"));
    Start();
    SocialLogin("1001");
    sim->Stop();
    DataManager::dataControl->bestScore = 200;
    controller->PublicNewBestScore();
    Play("wait-until-shown feedback_error_conexion 10\n");
    // shown for tiempoFeedbackConexion (3 s) of game time
    Play(
        "wait 2.5\nexpect-shown feedback_error_conexion\nwait 1\n"
        "expect-hidden feedback_error_conexion\n");
    Play(
        "click ClickToLeaderboards\nframes 120\n"
        "expect-text tabAmigos/t_Mensajes Ocurrió un error, intenta de nuevo.\n"
        "expect-shown tabAmigos/t_Mensajes\n");
    EXPECT_EQ(RankingRows(), 0);
}

TEST_F(LeaderboardFlow, NoScoresSaysSoAndAScoreSaveInFlightKeepsLoading) {
    WriteSave(Account("1005", "Martín", "Araya"));
    Start();
    SocialLogin("1005");
    // the log-in stored Martín's first score; the social network forgets every score
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dataDir / "social.db").string().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM scores", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Play(
        "click ClickToLeaderboards\nframes 120\n"
        "expect-text tabAmigos/t_Mensajes No hay usuarios.\nexpect-shown tabAmigos/t_Mensajes\n");
    EXPECT_EQ(RankingRows(), 0);
    // while a score save is in flight the scores are refused and "Cargando..." stays
    SocialController::savingScore = true;
    Play(
        "click btnTabAmigos\nframes 60\nexpect-text tabAmigos/t_Mensajes Cargando...\n"
        "expect-shown tabAmigos/t_Mensajes\n");
    SocialController::savingScore = false;
}

TEST_F(LeaderboardFlow, SharesOpenTheTweetPageAndTheFeedDialog) {
    WriteSave(std::nullopt);
    Start();
    SocialLogin("1001");
    Play(
        "click ClickToLeaderboards\nclick leaderboards/ShareOnTwitter\n"
        "expect-opened-url https://twitter.com/intent/tweet?text=\n"
        "click leaderboards/ShareOnFB\nexpect-opened-url " +
        sim->BaseUrl() + "dialog/feed\nclick leaderboards/ClickBackToMain\n");
    PlayToGameOver();
    Play("click gameOver/ShareOnTwitter\nexpect-opened-url https://twitter.com/intent/tweet\n");
}

}  // namespace
}  // namespace game
