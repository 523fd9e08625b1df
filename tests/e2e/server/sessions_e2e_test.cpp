// Players' sessions on the real arbolada-server, on SQLite and PostgreSQL: a log-in gives a
// session in a reply header; with auth=required every operation that acts for a player needs a
// session of that player (none, another player's and an expired one are refused alike, and
// change nothing), reads stay open but give a player's e-mail, birth date and location only to
// that player's own session; with auth=open no session is given nor needed. A session slides
// with use up to an absolute end, and ends with a log-out, a change of e-mail (the others) and
// the operator's revocation. Log-ins are throttled.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/store/service_messages.h"
#include "tests/support/server_process.h"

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
        // Ana leaves by herself, asks to come back, is taken in by the new owner and expelled
        // by him.
        {"user", "removeUsuarioClan",
         [&] {
             return json{{"id", ana.id}};
         },
         &sAna, &expiredAna},
        {"clan", "createPeticion",
         [&] {
             return json{{"idUsuario", ana.id}, {"idClan", clan}};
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
        // no session, or another player's, is not valid; one that has ended has expired
        EXPECT_EQ(Mensaje(call("")), messages::SESSION_INVALID) << "no session";
        EXPECT_EQ(Mensaje(call(sCaro)), messages::SESSION_INVALID) << "another player's";
        EXPECT_EQ(Mensaje(call(*step.expired)), messages::SESSION_EXPIRED);
        EXPECT_EQ(Mensaje(call("not-a-session")), messages::SESSION_EXPIRED);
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

// A score report goes through for its session's own player only, the session looked at before
// the score: a bad score with the right session is a bad score, with no session or another
// player's it is a session's refusal, and no refusal changes anyone's medals.
TEST_P(SessionsTest, AScoreReportChecksItsSessionThenItsScore) {
    Start({"auth=required", "max_score=5000"});
    Player ana = Register("Ana");
    Player beto = Register("Beto");
    const std::string sAna = LogIn(ana).second;
    const std::string sBeto = LogIn(beto).second;
    auto report = [&](const std::string& session, int id, const std::string& puntaje) {
        client_->UseSession(session);
        return Mensaje(client_->User(
            "actualizarPuntaje", json{{"id", std::to_string(id)}, {"puntaje", puntaje}}.dump()));
    };
    const struct {
        const std::string* session;
        int id;
        const char* puntaje;
        std::string answer;
    } cases[] = {
        {&sAna, ana.id, "5001", messages::BAD_SCORE},
        {&sAna, ana.id, "-1", messages::BAD_SCORE},
        {&sBeto, ana.id, "5001", messages::SESSION_INVALID},
        {&sBeto, ana.id, "300", messages::SESSION_INVALID},
        {&sAna, 999999, "300", messages::SESSION_INVALID},
        {&sAna, beto.id, "300", messages::SESSION_INVALID},
        {&sAna, ana.id, "300", "3"},
        {&sBeto, beto.id, "150", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report(*c.session, c.id, c.puntaje), c.answer)
            << c.id << " " << c.puntaje << (c.session == &sAna ? " with Ana's" : " with Beto's");
    client_->UseSession("");
    EXPECT_EQ(client_->User("GetUsuario", "", std::to_string(ana.id)).value("userPuntaje", 0), 3);
    EXPECT_EQ(client_->User("GetUsuario", "", std::to_string(beto.id)).value("userPuntaje", 0), 1);
}

// The three requests of an impersonation: the e-mail of a player read from a public reply,
// then the log-in with it. No reply that anyone may get holds a player's e-mail, birth date or
// location (a player's own session reads them back), and a log-in with a guessed e-mail logs
// nobody in. Alike with sessions required and with auth=open.
TEST_P(SessionsTest, PublicRepliesHoldNoPersonalDataAndAGuessedEMailLogsNobodyIn) {
    for (const char* auth : {"auth=required", "auth=open"}) {
        SCOPED_TRACE(auth);
        database_ = std::make_unique<TestDatabase>(GetParam());
        Start({auth});
        client_->UseSession("");
        const json registration = {{"userFacebookId", "fb-ana"}, {"userNombre", "Ana"},
                                   {"userApellido", "Gómez"},    {"userCorreo", "ana.g@mail.test"},
                                   {"userfechaN", "02/03/1991"}, {"location", "Perú, Cusco"}};
        ASSERT_NE(Mensaje(client_->User("addUser", registration.dump())).find(" correctamente"),
                  std::string::npos);
        Player ana{0, {{"nombre", "Ana"}, {"apellido", "Gómez"}, {"correo", "ana.g@mail.test"}}};
        const auto [anaId, anaSession] = LogIn(ana);
        ASSERT_GT(anaId, 0);
        client_->UseSession(anaSession);
        const int clan = std::atoi(
            Mensaje(
                client_->Clan("createClan",
                              json{{"clanNombre", "Robles"}, {"clanPropietario", anaId}}.dump()))
                .c_str());
        ASSERT_GT(clan, 0);
        EXPECT_EQ(
            Mensaje(client_->User("actualizarPuntaje",
                                  json{{"id", std::to_string(anaId)}, {"puntaje", "700"}}.dump())),
            "7");
        Player beto = Register("Beto");
        const std::string betoSession = LogIn(beto).second;

        const std::string users = "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/";
        const std::vector<std::string> publicReads = {
            "GetUsuario/" + std::to_string(anaId), "GetUsuarioxFacebook/fb-ana", "GetAllUsuarios",
            "getRankingFromUser", "getUsersRankingFromClans/" + std::to_string(clan)};
        for (const std::string& session : {std::string(), betoSession}) {
            for (const std::string& read : publicReads) {
                SCOPED_TRACE(read + (session.empty() ? " without a session" : " as Beto"));
                std::vector<std::pair<std::string, std::string>> headers;
                if (!session.empty()) headers.emplace_back("X-Arbolada-Session", session);
                RawReply reply = client_->Get(users + read, headers);
                ASSERT_EQ(reply.status, 200);
                EXPECT_EQ(reply.body.find("ana.g"), std::string::npos) << reply.body;
                EXPECT_EQ(reply.body.find("1991"), std::string::npos) << reply.body;
                EXPECT_EQ(reply.body.find("Cusco"), std::string::npos) << reply.body;
                // The members are there, empty; the public ones are whole.
                const json outer = json::parse(reply.body);
                json answer = json::parse(outer.begin().value().get<std::string>());
                if (answer.is_array()) answer = answer.at(0);
                EXPECT_EQ(answer.at("userCorreo"), "");
                EXPECT_EQ(answer.at("userFechaN"), "");
                EXPECT_EQ(answer.at("userLocation"), "");
                EXPECT_EQ(answer.at("userNombre"), "Ana");
                EXPECT_EQ(answer.at("userApellido"), "Gómez");
                EXPECT_EQ(answer.at("userFacebookId"), "fb-ana");
                EXPECT_EQ(answer.at("userPuntaje"), 7);
                EXPECT_EQ(answer.at("userClanId"), clan);
            }
        }
        if (std::string(auth) == "auth=required") {
            client_->UseSession(anaSession);
            const json own = client_->User("GetUsuario", "", std::to_string(anaId));
            EXPECT_EQ(own.value("userCorreo", ""), "ana.g@mail.test");
            EXPECT_EQ(own.value("userFechaN", ""), "02/03/1991");
            EXPECT_EQ(own.value("userLocation", ""), "Perú, Cusco");
        }
        for (const char* guess : {"ana@mail.test", "ana.gomez@mail.test", ""}) {
            client_->UseSession("");
            json attempt = ana.identity;
            attempt["correo"] = guess;
            EXPECT_NE(Mensaje(client_->User("login", attempt.dump())).find("no encontrado"),
                      std::string::npos)
                << guess;
            EXPECT_EQ(client_->LastSession(), "");
        }
    }
}

// A session lasts session_ttl_s after its last acting request, and never past
// session_max_age_s after its log-in however busy the player is.
TEST_P(SessionsTest, ASessionSlidesWithUseUpToItsAbsoluteEnd) {
    Start({"auth=required", "session_ttl_s=3", "session_max_age_s=8"});
    Player ana = Register("Ana");
    const auto start = std::chrono::steady_clock::now();
    const std::string session = LogIn(ana).second;
    auto report = [&] {
        client_->UseSession(session);
        return Mensaje(client_->User(
            "actualizarPuntaje", json{{"id", std::to_string(ana.id)}, {"puntaje", "100"}}.dump()));
    };
    auto at = [&](double seconds) {
        std::this_thread::sleep_until(start +
                                      std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    };
    // Used every second: alive at 5 s, well past the 3 s of one time to live.
    for (int second = 1; second <= 6; ++second) {
        at(second);
        EXPECT_EQ(report(), "1") << "at " << second << " s";
    }
    at(7);
    (void)report();
    at(8);
    (void)report();
    // Used a second ago and still refused: past its absolute end.
    at(9.3);
    EXPECT_EQ(report(), messages::SESSION_EXPIRED);
    // A new log-in gives a new session, which lives again.
    client_->UseSession("");
    EXPECT_GT(LogIn(ana).first, 0);
}

// Sessions end: a log-out ends the one it carries; a change of e-mail ends the player's other
// sessions (the edit's own stays); the operator's `sessions revoke` ends all of a player's, from
// outside the running server. Another player's sessions live on throughout.
TEST_P(SessionsTest, ALogOutAChangeOfEMailAndTheOperatorEndSessions) {
    Start({"auth=required"});
    Player ana = Register("Ana");
    Player beto = Register("Beto");
    const std::string sBeto = LogIn(beto).second;
    std::string sessions[3];
    for (std::string& s : sessions)
        s = LogIn(ana).second;
    auto acts = [&](const std::string& session, const Player& who) {
        client_->UseSession(session);
        return Mensaje(client_->User(
                   "actualizarPuntaje",
                   json{{"id", std::to_string(who.id)}, {"puntaje", "0"}}.dump())) == "0";
    };
    auto logOut = [&](const std::string& session) {
        client_->UseSession(session);
        return Mensaje(client_->User("logout", "{}"));
    };

    EXPECT_EQ(logOut(sessions[0]), messages::LOGGED_OUT);
    EXPECT_FALSE(acts(sessions[0], ana));
    EXPECT_TRUE(acts(sessions[1], ana));
    EXPECT_EQ(logOut(sessions[0]), messages::LOGGED_OUT) << "ending an ended session is done";
    EXPECT_EQ(logOut(""), messages::LOGGED_OUT);

    // The same e-mail in another letter case is no change; a new one ends the others.
    auto edit = [&](const std::string& session, const std::string& correo) {
        client_->UseSession(session);
        return Mensaje(client_->User("editUser", json{{"userId", ana.id},
                                                      {"userNombre", "Ana"},
                                                      {"userApellido", "Gómez"},
                                                      {"userCorreo", correo}}
                                                     .dump()));
    };
    EXPECT_NE(edit(sessions[1], "ana@example.org").find(" correctamente"), std::string::npos);
    EXPECT_TRUE(acts(sessions[2], ana));
    EXPECT_NE(edit(sessions[1], "ana.nueva@example.org").find(" correctamente"), std::string::npos);
    EXPECT_TRUE(acts(sessions[1], ana)) << "the edit's own session stays";
    EXPECT_FALSE(acts(sessions[2], ana)) << "a session of the old e-mail";
    client_->UseSession("");
    json renamed = {{"nombre", "Ana"}, {"apellido", "Gómez"}, {"correo", "ana.nueva@example.org"}};
    const std::string fresh = LogIn(Player{ana.id, renamed}).second;
    EXPECT_TRUE(acts(fresh, ana));

    // The operator's tool, on the database the server runs on.
    const std::string command = std::string(ARBOLADA_SERVER_PATH) + " sessions revoke --user " +
                                std::to_string(ana.id) + " --db '" + database_->Url() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string printed;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        printed.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << printed;
    EXPECT_NE(printed.find("2 session(s) of player " + std::to_string(ana.id) + " ended"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(acts(sessions[1], ana));
    EXPECT_FALSE(acts(fresh, ana));
    EXPECT_TRUE(acts(sBeto, beto));
}

// addUsuarioClan puts a player in a clan only with the player's consent: their own session, or
// the owner's for a player who asked to join that very clan. An owner can no longer pull in a
// clan-less player who never asked, nor anyone else a player who did.
TEST_P(SessionsTest, AClanTakesInOnlyAPlayerWhoAskedOrJoinsByThemselves) {
    Start({"auth=required"});
    Player ana = Register("Ana");
    Player beto = Register("Beto");
    Player caro = Register("Caro");
    Player dani = Register("Dani");
    const std::string sAna = LogIn(ana).second;
    const std::string sBeto = LogIn(beto).second;
    const std::string sCaro = LogIn(caro).second;
    const std::string sDani = LogIn(dani).second;
    client_->UseSession(sAna);
    const int clan = std::atoi(
        Mensaje(client_->Clan("createClan",
                              json{{"clanNombre", "Robles"}, {"clanPropietario", ana.id}}.dump()))
            .c_str());
    ASSERT_GT(clan, 0);
    auto add = [&](const std::string& session, const Player& who) {
        client_->UseSession(session);
        return Mensaje(
            client_->User("addUsuarioClan", json{{"usuarioId", who.id}, {"clanId", clan}}.dump()));
    };
    auto clanOf = [&](const Player& who) {
        client_->UseSession("");
        return client_->User("GetUsuario", "", std::to_string(who.id)).value("userClanId", 0);
    };

    EXPECT_EQ(add(sAna, beto), messages::NOT_ASKED);
    EXPECT_LE(clanOf(beto), 0);
    client_->UseSession(sBeto);
    ASSERT_NE(Mensaje(client_->Clan("createPeticion",
                                    json{{"idUsuario", beto.id}, {"idClan", clan}}.dump()))
                  .find(" correctamente"),
              std::string::npos);
    EXPECT_EQ(add(sDani, beto), messages::SESSION_INVALID) << "not the clan's owner";
    EXPECT_LE(clanOf(beto), 0);
    EXPECT_NE(add(sAna, beto).find(" correctamente"), std::string::npos);
    EXPECT_EQ(clanOf(beto), clan);
    EXPECT_EQ(client_->Clan("getPeticiones", "", std::to_string(clan)), json::array())
        << "the request is closed";

    EXPECT_NE(add(sCaro, caro).find(" correctamente"), std::string::npos) << "by herself";
    EXPECT_EQ(clanOf(caro), clan);
    EXPECT_EQ(add(sAna, dani), messages::NOT_ASKED);
    EXPECT_LE(clanOf(dani), 0);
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

// Guessing a player's e-mail is slowed and the player is never locked out: a successful log-in
// counts nothing; the failures of one name from one address are limited (another name, the
// player's own address and another /64 go on); failures of one name from many addresses hold
// back, a growing while, only the addresses where that name never logged in.
TEST_P(SessionsTest, GuessesAreSlowedAndTheOwnerIsNeverLockedOut) {
    Start({"auth=required", "login_limit=3", "login_name_limit=5", "login_address_limit=0",
           "trusted_proxies=127.0.0.1"});
    Player ana = Register("Ana");
    Player beto = Register("Beto");
    // A log-in from ADDRESS (through the trusted proxy): the player's id, or the message.
    auto from = [&](const std::string& address, const Player& who, const std::string& correo = "") {
        json identity = who.identity;
        if (!correo.empty()) identity["correo"] = correo;
        RawReply reply = client_->Post("/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/login",
                                       identity.dump(), {{"X-Forwarded-For", address}});
        const json answer = json::parse(
            json::parse(reply.body).value("loginResult", std::string("{}")), nullptr, false);
        if (answer.contains("userId")) return std::to_string(answer.value("userId", 0));
        return answer.value("mensaje", reply.body);
    };
    const std::string anaId = std::to_string(ana.id);
    const std::string notFound = messages::USER_NOT_FOUND;
    const std::string throttled = messages::LOGIN_THROTTLED;

    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(from("198.51.100.7", ana), anaId) << "her own log-in " << i;

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(from("203.0.113.1", ana, "ana" + std::to_string(i) + "@mail.test"), notFound);
    EXPECT_EQ(from("203.0.113.1", ana, "ana9@mail.test"), throttled);
    EXPECT_EQ(from("203.0.113.1", ana), throttled) << "even the right e-mail, from there";
    EXPECT_EQ(from("198.51.100.7", ana), anaId);
    EXPECT_EQ(from("203.0.113.1", beto, "beto@mail.test"), notFound) << "another name";

    // An IPv6 address counts by its /64.
    EXPECT_EQ(from("2001:db8:7:7::1", beto, "b1@mail.test"), notFound);
    EXPECT_EQ(from("2001:db8:7:7::2", beto, "b2@mail.test"), notFound);
    EXPECT_EQ(from("2001:db8:7:7:abcd::9", beto, "b3@mail.test"), notFound);
    EXPECT_EQ(from("2001:db8:7:7::3", beto, "b4@mail.test"), throttled);
    EXPECT_EQ(from("2001:db8:7:8::1", beto, "b5@mail.test"), notFound);

    // Spread over addresses: the sixth failure of Ana's name in the hour closes it a while to
    // the addresses where it never logged in; hers stays open, and a new one of hers waits.
    EXPECT_EQ(from("203.0.113.2", ana, "a@mail.test"), notFound);
    EXPECT_EQ(from("203.0.113.3", ana, "b@mail.test"), notFound);
    EXPECT_EQ(from("203.0.113.4", ana, "c@mail.test"), notFound);
    EXPECT_EQ(from("203.0.113.5", ana, "d@mail.test"), throttled);
    EXPECT_EQ(from("198.51.100.7", ana), anaId);
    EXPECT_EQ(from("192.0.2.99", ana), throttled) << "a new address of hers waits";
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_EQ(from("192.0.2.99", ana), anaId) << "a delay, not a lock-out";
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
