// Players' sessions on the real arbolada-server, on SQLite and PostgreSQL: a log-in gives a
// session in a reply header; with auth=required every operation that acts for a player needs a
// session of that player (none, another player's and an expired one are refused alike, and
// change nothing), reads stay open; with auth=open nothing of it shows. Log-ins are throttled
// per identity.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "server/store/service_messages.h"
#include "server_process.h"

namespace server_test {
namespace {

using nlohmann::json;
namespace messages = server::messages;

class SessionsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<TestDatabase>(GetParam());
        if (!database_->SkipReason().empty()) GTEST_SKIP() << database_->SkipReason();
        ASSERT_FALSE(database_->Url().empty());
    }
    void Start(std::vector<std::string> settings) {
        client_.reset();
        server_.reset();
        std::vector<std::string> extra = {"--set", "access_log=off"};
        for (const std::string& s : settings)
            extra.insert(extra.end(), {"--set", s});
        server_ = std::make_unique<ServerProcess>(database_->Url(), extra);
        ASSERT_TRUE(server_->Running());
        client_ = std::make_unique<Client>(server_->Port());
    }

    struct Player {
        int id = 0;
        json identity;  // the log-in body
    };
    Player Register(const std::string& nombre) {
        const std::string correo = nombre + "@example.org";
        client_->UseSession("");
        json body = {{"userNombre", nombre}, {"userApellido", "Gómez"}, {"userCorreo", correo}};
        EXPECT_NE(Mensaje(client_->User("addUser", body.dump())).find(" correctamente"),
                  std::string::npos);
        EXPECT_EQ(client_->LastSession(), "") << "a registration alone gives no session";
        Player p{0, {{"nombre", nombre}, {"apellido", "Gómez"}, {"correo", correo}}};
        p.id = LogIn(p).first;
        return p;
    }
    // Logs PLAYER in; their id and the session the reply gave.
    std::pair<int, std::string> LogIn(const Player& player) {
        client_->UseSession("");
        json user = client_->User("login", player.identity.dump());
        return {user.value("userId", 0), client_->LastSession()};
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Client> client_;
};

// Every acting operation, in the order of a clan's life, each tried first without a session,
// with a stranger's session and with an expired session of the right player (all refused with
// the session message and no change), then with the right player's session (accepted).
TEST_P(SessionsTest, EveryActingOperationNeedsTheSessionOfThePlayerItActsFor) {
    // Sessions that expire at once, of players made before.
    Start({"auth=required", "session_ttl_s=1"});
    Player ana = Register("Ana");
    Player beto = Register("Beto");
    Player caro = Register("Caro");
    const std::string expiredAna = LogIn(ana).second;
    const std::string expiredBeto = LogIn(beto).second;
    ASSERT_FALSE(expiredAna.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    Start({"auth=required"});
    const std::string sAna = LogIn(ana).second;
    const std::string sBeto = LogIn(beto).second;
    const std::string sCaro = LogIn(caro).second;
    // at least 128 random bits, each session its own (two devices of one player too)
    EXPECT_GE(sAna.size(), 32u);
    EXPECT_NE(sAna, sBeto);
    EXPECT_NE(sAna, LogIn(ana).second);
    EXPECT_EQ(sAna.find_first_not_of("0123456789abcdef"), std::string::npos) << sAna;

    int clan = 0;
    auto requestOf = [&](int user) {
        client_->UseSession("");
        for (const json& p : client_->Clan("getPeticiones", "", std::to_string(clan)))
            if (p.value("idUsuario", 0) == user) return p.value("idPeticion", 0);
        return 0;
    };
    auto clanOf = [&](int user) {
        client_->UseSession("");
        return client_->User("GetUsuario", "", std::to_string(user)).value("userClanId", 0);
    };
    struct Step {
        const char* service;  // "user" or "clan"
        const char* operation;
        std::function<json()> body;
        const std::string* right;
        const std::string* expired;
    };
    const std::vector<Step> steps = {
        {"user", "actualizarPuntaje",
         [&] {
             return json{{"id", std::to_string(ana.id)}, {"puntaje", "500"}};
         },
         &sAna, &expiredAna},
        {"user", "editUser",
         [&] {
             return json{{"userId", ana.id},
                         {"userNombre", "Ana"},
                         {"userApellido", "Gómez"},
                         {"userCorreo", "Ana@example.org"},
                         {"location", "Lima"}};
         },
         &sAna, &expiredAna},
        {"clan", "createClan",
         [&] {
             return json{{"clanNombre", "Robles"}, {"clanPropietario", ana.id}};
         },
         &sAna, &expiredAna},
        {"clan", "createPeticion",
         [&] {
             return json{{"idUsuario", beto.id}, {"idClan", clan}};
         },
         &sBeto, &expiredBeto},
        {"clan", "rechazarPeticion",
         [&] {
             return json{{"idPeticion", requestOf(beto.id)}};
         },
         &sAna, &expiredAna},
        {"clan", "createPeticion",
         [&] {
             return json{{"idUsuario", beto.id}, {"idClan", clan}};
         },
         &sBeto, &expiredBeto},
        {"clan", "aceptarPeticion",
         [&] {
             return json{{"idPeticion", requestOf(beto.id)}};
         },
         &sAna, &expiredAna},
        {"clan", "cambiarAdmin",
         [&] {
             return json{{"userId", beto.id}, {"userClan", clan}};
         },
         &sAna, &expiredAna},
        // Ana leaves by herself, is put back by the new owner and expelled by him.
        {"user", "removeUsuarioClan",
         [&] {
             return json{{"id", ana.id}};
         },
         &sAna, &expiredAna},
        {"user", "addUsuarioClan",
         [&] {
             return json{{"usuarioId", ana.id}, {"clanId", clan}};
         },
         &sBeto, &expiredBeto},
        {"user", "removeUsuarioClan",
         [&] {
             return json{{"id", ana.id}};
         },
         &sBeto, &expiredBeto},
        {"clan", "eliminarClan",
         [&] {
             return json{{"idClan", clan}};
         },
         &sBeto, &expiredBeto},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.operation);
        const std::string body = step.body().dump();
        auto call = [&](const std::string& session) {
            client_->UseSession(session);
            return step.service == std::string("user") ? client_->User(step.operation, body)
                                                       : client_->Clan(step.operation, body);
        };
        client_->UseSession("");
        const json before = client_->User("GetAllUsuarios");
        for (const std::string* wrong :
             {static_cast<const std::string*>(nullptr), &sCaro, step.expired}) {
            EXPECT_EQ(Mensaje(call(wrong ? *wrong : "")), messages::SESSION_REQUIRED)
                << (wrong == nullptr ? "no session" : *wrong);
        }
        EXPECT_EQ(Mensaje(call("not-a-session")), messages::SESSION_REQUIRED);
        client_->UseSession("");
        EXPECT_EQ(client_->User("GetAllUsuarios"), before) << "a refusal changed nothing";
        const std::string answer = Mensaje(call(*step.right));
        if (step.operation == std::string("createClan")) {
            clan = std::atoi(answer.c_str());
            EXPECT_GT(clan, 0) << answer;
        } else if (step.operation != std::string("actualizarPuntaje")) {
            EXPECT_NE(answer.find(" correctamente"), std::string::npos) << answer;
        } else {
            EXPECT_EQ(answer, "5");
        }
    }
    EXPECT_LE(clanOf(ana.id), 0);
    EXPECT_LE(clanOf(beto.id), 0) << "the clan is gone";

    // Reads stay open.
    client_->UseSession("");
    EXPECT_EQ(client_->User("GetUsuario", "", std::to_string(ana.id)).value("userPuntaje", 0), 5);
    EXPECT_TRUE(client_->User("getRankingFromUser").is_array());
}

// With auth=open the protocol is today's: no session header, and acting for anyone works.
TEST_P(SessionsTest, WithAuthOpenNoSessionIsGivenNorNeeded) {
    Start({"auth=open"});
    Player ana = Register("Ana");
    EXPECT_EQ(LogIn(ana).second, "");
    client_->UseSession("");
    EXPECT_EQ(
        Mensaje(client_->User("actualizarPuntaje",
                              json{{"id", std::to_string(ana.id)}, {"puntaje", "300"}}.dump())),
        "3");
    EXPECT_GT(
        std::atoi(Mensaje(client_->Clan(
                              "createClan",
                              json{{"clanNombre", "Robles"}, {"clanPropietario", ana.id}}.dump()))
                      .c_str()),
        0);
}

// Log-ins of one identity are throttled (a guess of names and e-mails is slow), also across
// spellings of the e-mail, while another identity still logs in.
TEST_P(SessionsTest, LogInsOfOneIdentityAreThrottled) {
    Start({"auth=required", "login_limit=3"});
    Player ana = Register("Ana");  // the first log-in
    Player beto = Register("Beto");
    EXPECT_GT(LogIn(ana).first, 0);
    Player shouted = ana;
    shouted.identity["correo"] = "ANA@example.org";
    EXPECT_GT(LogIn(shouted).first, 0);
    client_->UseSession("");
    EXPECT_EQ(Mensaje(client_->User("login", ana.identity.dump())), messages::LOGIN_THROTTLED);
    EXPECT_EQ(client_->LastSession(), "");
    EXPECT_GT(LogIn(beto).first, 0);
}

// Log-ins from one address are throttled too, whichever identities they try.
TEST_P(SessionsTest, LogInsFromOneAddressAreThrottled) {
    Start({"auth=required", "login_limit=0", "login_address_limit=2"});
    Player ana = Register("Ana");
    Player beto = Register("Beto");
    client_->UseSession("");
    json guess = {{"nombre", "Caro"}, {"apellido", "Gómez"}, {"correo", "caro@example.org"}};
    EXPECT_EQ(Mensaje(client_->User("login", guess.dump())), messages::LOGIN_THROTTLED);
    EXPECT_EQ(Mensaje(client_->User("login", ana.identity.dump())), messages::LOGIN_THROTTLED);
    EXPECT_EQ(client_->LastSession(), "");
    EXPECT_GT(beto.id, 0);
}

// The database keeps a hash of each session, never the token itself.
TEST_P(SessionsTest, TheDatabaseHoldsNoToken) {
    if (GetParam() != Engine::SQLITE) GTEST_SKIP() << "the SQLite file is read as bytes";
    Start({"auth=required", "session_token_bytes=16"});
    Player ana = Register("Ana");
    const std::string token = LogIn(ana).second;
    EXPECT_EQ(token.size(), 32u);
    server_.reset();  // the write-ahead log goes into the file
    std::string path = database_->Url().substr(std::string("sqlite:").size());
    std::string bytes;
    for (const std::string& file : {path, path + "-wal"}) {
        std::ifstream in(file, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(token), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionsTest, ::testing::Values(Engine::SQLITE, Engine::POSTGRES),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                             return param.param == Engine::SQLITE ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server_test
