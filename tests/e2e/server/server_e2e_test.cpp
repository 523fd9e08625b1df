// arbolada-server end to end: the real program over HTTPS on loopback, on SQLite and on
// PostgreSQL, speaking the game's protocol.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "database_stall.h"
#include "tests/support/server_process.h"

namespace server_test {
namespace {

using nlohmann::json;

// A refusal must never read as success to the game: no confirmation phrase, not digits alone.
void ExpectRefusal(const json& answer, const std::string& contains = "") {
    // Every refusal check in the tests goes through here. The ASSERT on the next line returns from
    // this helper alone, so after an answer with no text the calling test still goes on with its
    // next check.
    std::string text = Mensaje(answer);
    ASSERT_FALSE(text.empty()) << answer.dump();
    EXPECT_EQ(text.find(" correctamente"), std::string::npos) << text;
    EXPECT_EQ(text.find(" satisfactoriamente"), std::string::npos) << text;
    EXPECT_EQ(text.find("Se guardo corectamente"), std::string::npos) << text;
    // Some operations confirm with a bare number: createClan answers the new id and
    // actualizarPuntaje the trees earned. A text such as "12" or "-1" has no character outside
    // this set, so the search gives npos and the check fails, while "no encontrado" is found to
    // differ at position 0.
    EXPECT_NE(text.find_first_not_of("0123456789-"), std::string::npos) << text;
    // With the default argument any wording passes, as long as it cannot be taken for a success.
    // Tests name a fragment where the reason for the refusal matters.
    if (!contains.empty()) {
        EXPECT_NE(text.find(contains), std::string::npos) << text;
    }
}

void ExpectConfirmed(const json& answer) {
    EXPECT_NE(Mensaje(answer).find(" correctamente"), std::string::npos) << answer.dump();
}

std::string RegisterBody(const std::string& nombre, const std::string& apellido,
                         const std::string& correo, const std::string& facebookId = "",
                         const char* fechaN = nullptr) {
    // The ordered type sends the keys in the order written here. The birth date is left out
    // altogether when fechaN is null, and its key is spelled userfechaN in requests, while answers
    // carry userFechaN.
    nlohmann::ordered_json body = {{"userFacebookId", facebookId}, {"userNombre", nombre},
                                   {"userApellido", apellido},     {"userCorreo", correo},
                                   {"location", "Sevilla"},        {"publicidadArboles", "S"},
                                   {"publicidadCompania", "N"}};
    if (fechaN) body["userfechaN"] = fechaN;
    return body.dump();
}

// Fixture for tests that run once per engine. SetUp prepares a database and starts no server,
// because the settings differ from test to test: a test calls Start, or builds its own
// ServerProcess on database_->Url(). The helpers below send one protocol operation through client_
// and return the decoded answer, so they need a successful Start first.
class ServerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<TestDatabase>(GetParam());
        // The reason is looked at before the URL, so an engine that is not available skips the
        // test instead of failing it. Skipping or failing fatally in SetUp also keeps the test
        // body from running.
        if (!database_->SkipReason().empty()) GTEST_SKIP() << database_->SkipReason();
        ASSERT_FALSE(database_->Url().empty());
    }

    void Start(std::vector<std::string> extra = {}) {
        // The default goes to the front so that a test's own settings come after it. The test that
        // reads the log passes access_log=on and depends on that later setting winning over this
        // one.
        extra.insert(extra.begin(), {"--set", "access_log=off"});
        Restart(extra);
    }
    void Restart(std::vector<std::string> extra) {
        // Both are reset before the new process is built. Assigning to server_ alone would
        // construct the new server while the old one was still held, and the two would overlap on
        // one database. The database itself is kept, which lets the stop and kill tests look at
        // what survived.
        client_.reset();
        server_.reset();
        server_ = std::make_unique<ServerProcess>(database_->Url(), extra);
        ASSERT_TRUE(server_->Running());
        // The port is read again on every start and the transport follows the server's own mode,
        // so the helpers work the same with and without --plain.
        client_ = std::make_unique<Client>(server_->Port(),
                                           server_->Plain() ? Transport::PLAIN : Transport::TLS);
    }
    // The HTTP layer is the same on both engines: its own cases run once, on SQLite.
    bool HttpLayerOnly() const { return GetParam() == Engine::POSTGRES; }

    // Registers a player and returns their id (read back through login).
    int NewPlayer(const std::string& nombre, const std::string& facebookId = "") {
        // The e-mail is derived from the name and the surname is fixed, so two calls with the same
        // nombre in one test would register the same three names, which the server refuses. Tests
        // therefore give each player a different name. The result is 0 when the login answer has
        // no userId.
        std::string correo = nombre + "@example.org";
        ExpectConfirmed(
            client_->User("addUser", RegisterBody(nombre, "Gómez", correo, facebookId)));
        json user = Login(nombre, "Gómez", correo);
        return user.value("userId", 0);
    }
    json Login(const std::string& n, const std::string& a, const std::string& c) {
        return client_->User("login", json{{"nombre", n}, {"apellido", a}, {"correo", c}}.dump());
    }
    // The score travels as text, as does the id, so that tests can also send what is not a valid
    // number, such as "doce" or a value too long for an integer. On success the message of the
    // answer is the number of trees earned.
    json Score(int id, const std::string& puntaje) {
        return client_->User("actualizarPuntaje",
                             json{{"id", std::to_string(id)}, {"puntaje", puntaje}}.dump());
    }
    int CreateClan(const std::string& nombre, int owner) {
        json answer = client_->Clan("createClan", json{{"clanNombre", nombre},
                                                       {"clanPropietario", owner},
                                                       {"clanTag", "T"},
                                                       {"clanDescripcion", "d"}}
                                                      .dump());
        // A created clan is answered with its id as the message text. atoi gives 0 for text that
        // does not begin with a number, so a result above 0 means that the clan exists.
        return std::atoi(Mensaje(answer).c_str());
    }
    json Ask(int user, int clan) {
        return client_->Clan("createPeticion", json{{"idUsuario", user}, {"idClan", clan}}.dump());
    }
    // createPeticion confirms without telling the id of the new request, so it is looked up in the
    // clan's pending list by player. The result is 0 when that player has no request there.
    int RequestId(int clan, int user) {
        for (const json& p : client_->Clan("getPeticiones", "", std::to_string(clan))) {
            if (p["idUsuario"] == user) return p["idPeticion"].get<int>();
        }
        return 0;
    }
    json Answer(bool accept, int request) {
        return client_->Clan(accept ? "aceptarPeticion" : "rechazarPeticion",
                             json{{"idPeticion", request}}.dump());
    }
    json Leave(int user) { return client_->User("removeUsuarioClan", json{{"id", user}}.dump()); }
    json UserById(int id) { return client_->User("GetUsuario", "", std::to_string(id)); }
    json ClanById(int id) { return client_->Clan("getClan", "", std::to_string(id)); }
    // Keeps the order of the list, so comparing the result with an expected vector checks the
    // ranking order and the length as well as the members.
    std::vector<int> Ids(const json& list, const char* key) {
        std::vector<int> ids;
        for (const json& item : list)
            ids.push_back(item[key].get<int>());
        return ids;
    }

    // Members are destroyed in reverse order: the client first, then the server process, and the
    // database last. Keep this order, or the database would be taken away while the server was
    // still using it.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Client> client_;
};

TEST_P(ServerTest, RegistrationLoginAndLookups) {
    Start();
    ExpectConfirmed(client_->User(
        "addUser", RegisterBody("Lucía", "Núñez", "Lucia@Example.org", "fb 10", "1990-04-01")));

    json user = Login("Lucía", "Núñez", "lucia@example.ORG");  // e-mail in any letter case
    const json expected = {{"userId", 1},
                           {"userFacebookId", "fb 10"},
                           {"userNombre", "Lucía"},
                           {"userApellido", "Núñez"},
                           {"userCorreo", "Lucia@Example.org"},
                           {"userFechaN", "1990-04-01"},
                           {"userLocation", "Sevilla"},
                           {"userPuntaje", 0},
                           {"userClanId", -1}};
    EXPECT_EQ(user, expected);
    // A lookup gives what anyone may read: no e-mail, birth date or location.
    json seen = expected;
    seen["userCorreo"] = seen["userFechaN"] = seen["userLocation"] = "";
    EXPECT_EQ(UserById(1), seen);
    EXPECT_EQ(client_->User("GetUsuarioxFacebook", "", "fb%2010"), seen);

    // Nobody found: a message with "no encontrado".
    ExpectRefusal(Login("Lucía", "Otra", "lucia@example.org"), "no encontrado");
    ExpectRefusal(UserById(99), "no encontrado");
    ExpectRefusal(client_->User("GetUsuarioxFacebook", "", "nadie"), "no encontrado");
    RawReply empty =
        client_->Get("/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/GetUsuarioxFacebook/");
    EXPECT_EQ(empty.status, 200);
    EXPECT_NE(empty.body.find("no encontrado"), std::string::npos) << empty.body;

    // The same three names again, or another player's Facebook id, are refused.
    ExpectRefusal(client_->User("addUser", RegisterBody("Lucía", "Núñez", "LUCIA@example.org")));
    ExpectRefusal(
        client_->User("addUser", RegisterBody("Ana", "Ruiz", "ana@example.org", "fb 10")));

    // Absent texts may come as null or be left out; they are stored as "".
    ExpectConfirmed(
        client_->User("addUser", R"({"userFacebookId":null,"userNombre":"Eva","userApellido":null,)"
                                 R"("userCorreo":"eva@example.org"})"));
    json eva = Login("Eva", "", "eva@example.org");
    EXPECT_EQ(eva["userFacebookId"], "");
    EXPECT_EQ(eva["userApellido"], "");
    EXPECT_EQ(eva["userFechaN"], "");
    EXPECT_EQ(eva["userClanId"], -1);
}

TEST_P(ServerTest, EditKeepsIdMedalsAndClan) {
    Start();
    int ana = NewPlayer("Ana", "fb-ana");
    int luis = NewPlayer("Luis", "fb-luis");
    Score(ana, "300");
    int clan = CreateClan("Robles", ana);

    auto edit = [&](int id, const std::string& facebookId, const std::string& nombre) {
        nlohmann::ordered_json body = {{"userId", id},
                                       {"userFacebookId", facebookId},
                                       {"userNombre", nombre},
                                       {"userApellido", "Gómez"},
                                       {"userCorreo", "nueva@example.org"},
                                       {"location", "Vigo"}};
        return client_->User("editUser", body.dump());
    };
    ExpectConfirmed(edit(ana, "fb-ana-2", "Ana María"));
    json user = Login("Ana María", "Gómez", "nueva@example.org");
    EXPECT_EQ(user["userId"], ana);
    EXPECT_EQ(user["userNombre"], "Ana María");
    EXPECT_EQ(user["userFacebookId"], "fb-ana-2");
    EXPECT_EQ(user["userLocation"], "Vigo");
    EXPECT_EQ(user["userPuntaje"], 3);
    EXPECT_EQ(user["userClanId"], clan);

    ExpectRefusal(edit(luis, "fb-ana-2", "Luis"));  // another player's Facebook id
    ExpectRefusal(edit(luis, "", "Ana María"));     // another player's three names
    ExpectRefusal(edit(77, "", "Nadie"), "no encontrado");
    EXPECT_EQ(UserById(luis)["userFacebookId"], "fb-luis");
}

TEST_P(ServerTest, ScoresEarnTreesByTheDocumentedRule) {
    // The limit is inclusive: 5000 is accepted below and 5001 is refused.
    Start({"--set", "max_score=5000"});
    int ana = NewPlayer("Ana");
    struct Case {
        const char* puntaje;
        int trees;
    };
    int total = 0;
    // One tree for every full hundred points, with at most ten for one report: 99 gives 0, 250
    // gives 2, and 1200 gives 10 rather than 12. The six reports add up to 0 + 0 + 1 + 2 + 10 + 10
    // = 23.
    for (Case c : {Case{"0", 0}, Case{"99", 0}, Case{"100", 1}, Case{"250", 2}, Case{"1200", 10},
                   Case{"5000", 10}}) {
        json answer = Score(ana, c.puntaje);
        EXPECT_EQ(Mensaje(answer), std::to_string(c.trees)) << c.puntaje;
        total += c.trees;
    }
    EXPECT_EQ(UserById(ana)["userPuntaje"], total);

    // In turn: below zero, one above max_score, not a number, no text at all, and twenty digits,
    // which do not fit in 64 bits.
    for (const char* bad : {"-1", "5001", "doce", "", "99999999999999999999"}) {
        ExpectRefusal(Score(ana, bad));
    }
    ExpectRefusal(Score(999, "100"), "no encontrado");
    // A number instead of a string is read as well.
    EXPECT_EQ(Mensaje(client_->User("actualizarPuntaje", R"({"id":1,"puntaje":300})")), "3");
    // 23 + 3 = 26. The exact total also shows that none of the refused reports above added
    // anything.
    EXPECT_EQ(UserById(ana)["userPuntaje"], total + 3);
}

TEST_P(ServerTest, ConcurrentScoreReportsLoseNoUpdate) {
    Start();
    int ana = NewPlayer("Ana");
    int clan = CreateClan("Robles", ana);
    constexpr int THREADS = 8;
    constexpr int REPORTS = 25;
    std::atomic<int> confirmed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            // Every thread talks through its own Client, so the reports reach the server side by
            // side instead of taking turns on one connection.
            Client client(server_->Port());
            for (int i = 0; i < REPORTS; ++i) {
                json answer =
                    client.User("actualizarPuntaje",
                                json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump());
                if (Mensaje(answer) == "1") {
                    ++confirmed;
                } else {
                    ADD_FAILURE() << answer.dump();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(confirmed, THREADS * REPORTS) << server_->Output();
    // Each report of 100 points is worth one medal, so 8 * 25 = 200 is expected. Had two updates
    // read the same old value and both written it back plus one, the total would be lower although
    // all were confirmed. The clan's total must match because Ana is its one member.
    EXPECT_EQ(UserById(ana)["userPuntaje"], THREADS * REPORTS);
    EXPECT_EQ(ClanById(clan)["clanPuntaje"], THREADS * REPORTS);
}

TEST_P(ServerTest, TwoServerProcessesShareOneDatabase) {
    // Both start at once (one migrates, the other waits for it), then take reports together.
    std::unique_ptr<ServerProcess> first, second;
    std::thread a([&] { first = std::make_unique<ServerProcess>(database_->Url()); });
    std::thread b([&] { second = std::make_unique<ServerProcess>(database_->Url()); });
    // Each thread fills one of the two pointers, so both must be joined before either pointer is
    // read.
    a.join();
    b.join();
    ASSERT_TRUE(first->Running() && second->Running());
    Client setup(first->Port());
    ExpectConfirmed(setup.User("addUser", RegisterBody("Ana", "Gómez", "ana@example.org")));
    int ana =
        setup.User("login", R"({"nombre":"Ana","apellido":"Gómez","correo":"ana@example.org"})")
            .value("userId", 0);
    json clan =
        setup.Clan("createClan", json{{"clanNombre", "Robles"}, {"clanPropietario", ana}}.dump());

    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t) {
        writers.emplace_back([&, t] {
            // Odd threads write through the first server and even ones through the second, three
            // each, all to the same player. An update guarded just by a lock inside one process
            // would lose some of them.
            Client client((t % 2 ? first : second)->Port());
            for (int i = 0; i < 20; ++i) {
                json answer =
                    client.User("actualizarPuntaje",
                                json{{"id", std::to_string(ana)}, {"puntaje", "200"}}.dump());
                EXPECT_EQ(Mensaje(answer), "2");
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    Client check(second->Port());
    // 6 threads * 20 reports * 2 trees = 240, both for the player and for the clan she founded.
    EXPECT_EQ(check.User("GetUsuario", "", std::to_string(ana))["userPuntaje"], 6 * 20 * 2);
    EXPECT_EQ(check.Clan("getClan", "", Mensaje(clan))["clanPuntaje"], 6 * 20 * 2);
}

TEST_P(ServerTest, RankingsAreOrderedAndBounded) {
    // Both limits are below the five players made here, so each list has to be cut: the ranking to
    // its best three, the full list to the four lowest ids.
    Start({"--set", "ranking_page_size=3", "--set", "users_limit=4"});
    std::vector<int> ids;
    for (const char* name : {"A", "B", "C", "D", "E"})
        ids.push_back(NewPlayer(name));
    // Medals 2, 5, 5, 0, 1: ties go to the lower id.
    for (auto [index, puntaje] : {std::pair{0u, "200"}, {1u, "500"}, {2u, "500"}, {4u, "100"}}) {
        Score(ids[index], puntaje);
    }
    // B and C have 5 medals each and B has the lower id, then comes A with 2. E with 1 and D with
    // 0 fall off the page of three.
    EXPECT_EQ(Ids(client_->User("getRankingFromUser"), "userId"),
              (std::vector<int>{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(Ids(client_->User("GetAllUsuarios"), "userId"),
              (std::vector<int>{ids[0], ids[1], ids[2], ids[3]}));

    // Clans rank by the sum of their members' medals.
    int c1 = CreateClan("Uno", ids[3]);   // 0
    int c2 = CreateClan("Dos", ids[0]);   // 2, then +1 with E
    int c3 = CreateClan("Tres", ids[1]);  // 5
    ExpectConfirmed(
        client_->User("addUsuarioClan", json{{"usuarioId", ids[4]}, {"clanId", c2}}.dump()));
    // The totals are 5 for Tres, 2 + 1 = 3 for Dos and 0 for Uno, so the order here is the reverse
    // of the order in which the clans were founded.
    EXPECT_EQ(Ids(client_->Clan("getRankingFromClans"), "clanId"), (std::vector<int>{c3, c2, c1}));
    EXPECT_EQ(ClanById(c2)["clanPuntaje"], 3);
    EXPECT_EQ(Ids(client_->User("getUsersRankingFromClans", "", std::to_string(c2)), "userId"),
              (std::vector<int>{ids[0], ids[4]}));
    // An unknown clan is refused, while a known clan with nothing to show gives an empty list, as
    // the next line checks for requests.
    ExpectRefusal(client_->User("getUsersRankingFromClans", "", "999"), "no encontrado");
    EXPECT_EQ(client_->Clan("getPeticiones", "", std::to_string(c1)), json::array());
}

TEST_P(ServerTest, ClanMembershipFollowsTheRules) {
    Start({"--set", "clan_max_members=2", "--set", "clan_max_requests=2"});
    int ana = NewPlayer("Ana"), luis = NewPlayer("Luis"), eva = NewPlayer("Eva"),
        pia = NewPlayer("Pia");
    Score(luis, "400");
    int clan = CreateClan("Robles", ana);
    ASSERT_GT(clan, 0);
    json created = ClanById(clan);
    EXPECT_EQ(created["clanNombre"], "Robles");
    EXPECT_EQ(created["clanPropietario"], ana);
    EXPECT_EQ(UserById(ana)["userClanId"], clan);

    // Clan names are compared without regard to letter case. Luis is in no clan at this point, so
    // the name is what stops him.
    ExpectRefusal(client_->Clan(
        "createClan", json{{"clanNombre", "ROBLES"}, {"clanPropietario", luis}}.dump()));  // taken
    ExpectRefusal(client_->Clan(
        "createClan",
        json{{"clanNombre", "Pinos"}, {"clanPropietario", ana}}.dump()));  // in a clan
    // The name is still free, as the refused attempt before this one did not take it; the owner
    // does not exist.
    ExpectRefusal(client_->Clan("createClan",
                                json{{"clanNombre", "Pinos"}, {"clanPropietario", 999}}.dump()));
    ExpectRefusal(ClanById(999), "no encontrado");

    // Requests: one per player and clan, none from members, at most two pending.
    ExpectConfirmed(Ask(luis, clan));
    ExpectRefusal(Ask(luis, clan));
    ExpectRefusal(Ask(ana, clan));
    ExpectConfirmed(Ask(eva, clan));
    ExpectRefusal(Ask(pia, clan));  // the clan's requests are full
    json requests = client_->Clan("getPeticiones", "", std::to_string(clan));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["idUsuario"], luis);  // oldest first
    EXPECT_EQ(requests[0]["userNombre"], "Luis");
    EXPECT_EQ(requests[0]["idClan"], clan);
    EXPECT_FALSE(requests[0]["fecha"].get<std::string>().empty());

    // Accepting puts Luis in (with his medals), and the clan is then full for Eva.
    ExpectConfirmed(Answer(true, RequestId(clan, luis)));
    EXPECT_EQ(UserById(luis)["userClanId"], clan);
    EXPECT_EQ(ClanById(clan)["clanPuntaje"], 4);
    // A refused acceptance leaves the request pending, which is why the next line can still find
    // Eva's request and reject it. After that the list is empty, so Luis's request was removed
    // when he was accepted.
    ExpectRefusal(Answer(true, RequestId(clan, eva)));
    ExpectConfirmed(Answer(false, RequestId(clan, eva)));
    EXPECT_EQ(client_->Clan("getPeticiones", "", std::to_string(clan)), json::array());
    ExpectRefusal(Answer(true, 999), "no encontrada");
    // Adding a player directly is bound by the same limit of two members, so it is no way round a
    // full clan.
    ExpectRefusal(
        client_->User("addUsuarioClan", json{{"usuarioId", pia}, {"clanId", clan}}.dump()));

    // A member in another clan cannot be accepted; Pia founds her own.
    int other = CreateClan("Pinos", pia);
    // Asking is allowed while Pia is in a clan of her own; the rule is applied when the request is
    // accepted.
    ExpectConfirmed(Ask(pia, clan));
    // Luis has to leave before Pia's request is tried. With a place free in the clan, the refusal
    // below must come from her own membership and not from the member limit.
    ExpectConfirmed(Leave(luis));
    EXPECT_EQ(UserById(luis)["userClanId"], -1);
    // A clan's total follows its present members: Luis takes his 4 medals with him and Ana has
    // none.
    EXPECT_EQ(ClanById(clan)["clanPuntaje"], 0);
    ExpectRefusal(Answer(true, RequestId(clan, pia)));  // she is in a clan
    ExpectRefusal(Leave(luis));                         // in no clan now
    EXPECT_GT(other, 0);
}

TEST_P(ServerTest, OwnershipLeavingAndDeletion) {
    Start();
    int ana = NewPlayer("Ana"), luis = NewPlayer("Luis"), eva = NewPlayer("Eva");
    int clan = CreateClan("Robles", ana);
    ExpectConfirmed(
        client_->User("addUsuarioClan", json{{"usuarioId", luis}, {"clanId", clan}}.dump()));

    auto handOver = [&](int user) {
        return client_->Clan("cambiarAdmin", json{{"userId", user}, {"userClan", clan}}.dump());
    };
    // The order of these steps matters. While Ana owns a clan of two she can neither leave nor
    // delete it; handing it over to Luis turns her into an ordinary member, and then leaving is
    // allowed.
    ExpectRefusal(handOver(eva));  // not a member
    ExpectRefusal(Leave(ana));     // the owner, not alone
    ExpectRefusal(client_->Clan("eliminarClan", json{{"idClan", clan}}.dump()));  // two members
    ExpectConfirmed(handOver(luis));
    EXPECT_EQ(ClanById(clan)["clanPropietario"], luis);
    ExpectConfirmed(Leave(ana));  // a member now

    // Deleting the clan of one member frees that member; its requests go with it.
    ExpectConfirmed(Ask(eva, clan));
    // Luis is now the owner and the one member left, so the deletion is accepted even though Eva's
    // request is still pending.
    ExpectConfirmed(client_->Clan("eliminarClan", json{{"idClan", clan}}.dump()));
    EXPECT_EQ(UserById(luis)["userClanId"], -1);
    ExpectRefusal(ClanById(clan), "no encontrado");
    ExpectRefusal(client_->Clan("eliminarClan", json{{"idClan", clan}}.dump()), "no encontrado");

    // The owner alone may leave: the clan ends with them.
    int solo = CreateClan("Solo", eva);
    ExpectConfirmed(Leave(eva));
    ExpectRefusal(ClanById(solo), "no encontrado");
    EXPECT_GT(CreateClan("Solo", eva), 0);  // the name is free again
}

TEST_P(ServerTest, BadRequestsGetMessagesAndTheServerStaysUp) {
    Start({"--set", "body_limit=4096", "--set", "max_text_length=20", "--set", "access_log=on"});
    NewPlayer("Ana", "fb-secret-77");
    const std::string users = "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/";
    struct Case {
        const char* operation;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"login", "{not json"},
        {"login", "[1,2]"},
        {"login", R"({"nombre":5,"apellido":"a","correo":"c"})"},
        {"login", "{\"nombre\":\"\xff\xfe\",\"apellido\":\"a\",\"correo\":\"c\"}"},
        {"login", R"({"nombre":"un nombre de más de veinte letras","apellido":"","correo":""})"},
        {"addUser", R"({"userNombre":["x"]})"},
        {"editUser", R"({"userId":"uno","userNombre":"x"})"},
        {"removeUsuarioClan", R"({"id":"x"})"},
        {"addUsuarioClan", R"({"usuarioId":1})"},
        {"actualizarPuntaje", R"({"id":"1"})"},
    };
    for (const Case& c : cases) {
        RawReply reply = client_->Post(users + c.operation, c.body);
        EXPECT_EQ(reply.status, 200) << c.body;
        json inner = json::parse(
            json::parse(reply.body)[std::string(c.operation) + "Result"].get<std::string>());
        ExpectRefusal(inner);
    }
    ExpectRefusal(client_->User("GetUsuario", "", "abc"));
    ExpectRefusal(client_->User("GetUsuario", "", "-4"));

    // The HTTP layer's own refusals are JSON messages too.
    RawReply big = client_->Post(users + "login", std::string(10000, ' '));
    EXPECT_EQ(big.status, 413);
    EXPECT_FALSE(Mensaje(json::parse(big.body, nullptr, false)).empty());
    RawReply unknown = client_->Get(users + "noSuchOperation");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_FALSE(Mensaje(json::parse(unknown.body, nullptr, false)).empty());
    RawReply wrongMethod = client_->Get(users + "login");
    EXPECT_EQ(wrongMethod.status, 405);
    Client another(server_->Port());
    RawReply bigHead = another.Get("/health", {{"X-Padding", std::string(20000, 'a')}});
    EXPECT_EQ(bigHead.status, 431);
    EXPECT_FALSE(Mensaje(json::parse(bigHead.body, nullptr, false)).empty());

    Client fresh(server_->Port());
    EXPECT_EQ(fresh.Get("/health").status, 200);
    client_->User("GetUsuarioxFacebook", "", "fb-secret-77");
    // The access log names routes, never the values in them.
    // (The line is written once the reply is out, so give the log a moment to arrive.)
    std::string log;
    for (int i = 0; i < 200 && log.find("GetUsuarioxFacebook/{param}") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = server_->Output();
    }
    EXPECT_NE(log.find("GetUsuarioxFacebook/{param} 200"), std::string::npos) << log;
    EXPECT_EQ(log.find("fb-secret-77"), std::string::npos) << log;
    // The layer's own refusals are logged with the status they were sent with.
    for (const char* refusal :
         {"- - 413 ", "- - 431 ", "GET - 404 ",
          "GET /VIVERERIDADIREDIVE/Services/UsuarioServices.svc/login 405 "}) {
        EXPECT_NE(log.find(refusal), std::string::npos) << refusal << "\n" << log;
    }
}

// A log collector that stops taking lines (standard output a full pipe) never stops the
// service: requests are answered while no line can be written, and their lines come once the
// output is read again.
TEST_P(ServerTest, AStalledLogOutputNeverHoldsUpTheRequests) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Restart({});  // the access log on, as by default
    const std::string ranking =
        "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/getRankingFromUser";
    const int requests = 2000;  // lines of about 100 bytes: far more than a pipe holds
    {
        auto stalled = server_->HoldOutput();
        for (int i = 0; i < requests; ++i)
            ASSERT_EQ(client_->Get(ranking).status, 200) << "request " << i;
    }
    const auto lines = [&] {
        const std::string log = server_->Output();
        int n = 0;
        for (size_t at = log.find("getRankingFromUser 200"); at != std::string::npos;
             at = log.find("getRankingFromUser 200", at + 1))
            ++n;
        return n;
    };
    for (int i = 0; i < 500 && lines() < requests; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(lines(), requests);
}

TEST_P(ServerTest, SilentConnectionsAreClosedAfterTheRequestTimeout) {
    Start({"--set", "request_timeout_ms=300"});
    // A bare socket is used because a normal client would complete the TLS handshake, and this
    // test needs a connection that stops in the middle of it.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, "\x16\x03", 2), 2);  // the start of a TLS hello, then nothing
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    auto started = std::chrono::steady_clock::now();
    char byte;
    EXPECT_LE(read(fd, &byte, 1), 0);  // closed by the server, not by our 5 s guard
    // read also returns -1 when the 5 s receive timeout expires, so the check above cannot tell
    // that from a close by the server. The elapsed time can: anything under 4 s happened before
    // the guard.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    close(fd);
    EXPECT_EQ(client_->Get("/health").status, 200);
}

TEST_P(ServerTest, RateLimitPerAddress) {
    Start({"--set", "rate_limit=1", "--set", "rate_burst=3"});
    int statuses429 = 0;
    for (int i = 0; i < 6; ++i) {
        RawReply reply = client_->Get("/health");
        if (reply.status == 429) {
            ++statuses429;
            EXPECT_FALSE(Mensaje(json::parse(reply.body, nullptr, false)).empty());
        }
    }
    // Six quick requests against a burst of three leave three over. Two refusals are enough, as
    // the allowance may grow by one while the loop runs.
    EXPECT_GE(statuses429, 2);
}

TEST_P(ServerTest, KilledMidWritesRestartsWithConsistentData) {
    Start();
    int ana = NewPlayer("Ana");
    int luis = NewPlayer("Luis");
    int clan = CreateClan("Robles", ana);
    ExpectConfirmed(
        client_->User("addUsuarioClan", json{{"usuarioId", luis}, {"clanId", clan}}.dump()));
    // Counts the reports whose success reached a writer, which is the number the data is measured
    // against after the restart.
    std::atomic<int> confirmed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            Client client(server_->Port());
            while (!stop) {
                // Odd writers report for Ana and even ones for Luis. Both are in the same clan, so
                // its total is written from all four threads.
                RawReply reply = client.Post(
                    "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/actualizarPuntaje",
                    json{{"id", std::to_string(t % 2 ? ana : luis)}, {"puntaje", "100"}}.dump());
                if (reply.status != 200) break;  // the server is gone
                // Neither parse throws: a reply cut short by the kill may not be JSON, and an
                // exception that leaves a thread function would end the whole test program.
                auto outer = json::parse(reply.body, nullptr, false);
                if (outer.is_object() && outer.contains("actualizarPuntajeResult") &&
                    Mensaje(json::parse(outer["actualizarPuntajeResult"].get<std::string>(),
                                        nullptr, false)) == "1") {
                    ++confirmed;
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // The kill comes before stop is set, so the writers are still sending when the process dies.
    // Setting stop first could let them finish and leave nothing interrupted.
    server_->StopWith(SIGKILL);
    stop = true;
    for (auto& writer : writers)
        writer.join();

    Restart({"--set", "access_log=off"});
    // A report of 100 points is worth one medal, so the sum for both players can be compared
    // directly with the count of confirmed reports.
    int64_t medals =
        UserById(ana)["userPuntaje"].get<int64_t>() + UserById(luis)["userPuntaje"].get<int64_t>();
    // Every confirmed report is kept; at most the four in flight may have landed unanswered.
    EXPECT_GE(medals, confirmed.load());
    EXPECT_LE(medals, confirmed.load() + 4);
    // The player's medals and the clan's total must have been stored together. A kill between two
    // separate writes would show up here as a difference.
    EXPECT_EQ(ClanById(clan)["clanPuntaje"].get<int64_t>(), medals);
    // Without this, a run in which no report got through would pass the checks above with nothing
    // tested.
    EXPECT_GT(confirmed.load(), 0);
}

TEST_P(ServerTest, SigtermAnswersTheRequestsInFlight) {
    Start();
    int ana = NewPlayer("Ana");
    std::atomic<int> confirmed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t) {
        writers.emplace_back([&] {
            Client client(server_->Port());
            while (!stop) {
                RawReply reply = client.Post(
                    "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/actualizarPuntaje",
                    json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump());
                if (reply.status != 200) break;  // closed by the stop
                auto outer = json::parse(reply.body, nullptr, false);
                // Stricter than in the kill test: here a reply with status 200 has to be complete.
                // A failed ASSERT returns from the lambda, which ends this writer and lets the
                // others go on.
                ASSERT_TRUE(outer.is_object()) << reply.body;
                ASSERT_EQ(Mensaje(json::parse(outer["actualizarPuntajeResult"].get<std::string>())),
                          "1");
                ++confirmed;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The signal is sent while the writers are busy, and stop follows once the server is down. The
    // result is a wait status, so it is read with WIFEXITED and WEXITSTATUS: the server must exit
    // by itself with code 0, not die from the signal.
    int status = server_->StopWith(SIGTERM);
    stop = true;
    for (auto& writer : writers)
        writer.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // A graceful stop answers what it has begun: every report applied was also confirmed.
    Restart({"--set", "access_log=off"});
    // Exact equality, where the kill test allows a margin: a report that was applied but left
    // unanswered would make the medals exceed the count.
    EXPECT_EQ(UserById(ana)["userPuntaje"].get<int64_t>(), confirmed.load());
    EXPECT_GT(confirmed.load(), 0);
}

const std::string USERS = "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/";

TEST_P(ServerTest, AmbiguousBodyFramingIsRefusedAndClosesTheConnection) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain"});
    int ana = NewPlayer("Ana");
    // A score report hidden where a body that is framed two ways could end: served as a second
    // request, it would grant trees nobody asked for.
    std::string report = json{{"id", std::to_string(ana)}, {"puntaje", "1000"}}.dump();
    std::string hidden = "POST " + USERS + "actualizarPuntaje HTTP/1.1\r\nHost: localhost\r\n" +
                         "Content-Length: " + std::to_string(report.size()) + "\r\n\r\n" + report;
    struct Case {
        const char* name;
        std::string head;  // the framing lines of the log-in
        std::string body;
    };
    const std::vector<Case> cases = {
        {"gzip", "Transfer-Encoding: gzip\r\n", ""},
        {"chunked not last", "Transfer-Encoding: chunked, gzip\r\n", ""},
        {"chunked after an unknown coding", "Transfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"},
        {"codings over two lines", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
         "0\r\n\r\n"},
        {"coding and length", "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n", "{}"},
        {"chunked and length", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "0\r\n\r\n"},
        {"differing lengths", "Content-Length: 2\r\nContent-Length: 9\r\n", "{}"},
        {"chunked twice", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
         "0\r\n\r\n"},
        // A value folded over lines (obs-fold) reads as "chunked" to some and as nothing to
        // others.
        {"coding folded", "Transfer-Encoding:\r\n chunked\r\n", "0\r\n\r\n"},
        {"coding folded with a tab", "Transfer-Encoding: chunked\r\n\tgzip\r\n", "0\r\n\r\n"},
        {"another field folded", "X-Note: a\r\n b\r\nContent-Length: 2\r\n", "{}"},
    };
    for (const Case& c : cases) {
        RawConnection raw(server_->Port());
        ASSERT_TRUE(raw.Connected());
        raw.Send("POST " + USERS + "login HTTP/1.1\r\nHost: localhost\r\n" + c.head + "\r\n" +
                 c.body + hidden);
        bool closed = false;
        std::string text = raw.ReadAll(std::chrono::seconds(5), &closed);
        SplitReply reply = TakeReply(text);
        EXPECT_EQ(reply.status, 400) << c.name << ": " << reply.head;
        EXPECT_FALSE(Mensaje(json::parse(reply.body, nullptr, false)).empty()) << c.name;
        EXPECT_EQ(HeaderValue(reply.head, "Connection"), "close") << c.name;
        EXPECT_EQ(text, "") << c.name << ": a second reply came";
        EXPECT_TRUE(closed) << c.name;
    }
    // HTTP/1.0 knows no chunked coding: a message claiming one is framed badly.
    RawConnection old(server_->Port());
    old.Send("POST " + USERS +
             "login HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
             "0\r\n\r\n" +
             hidden);
    EXPECT_TRUE(old.ReadAll(std::chrono::seconds(5)).starts_with("HTTP/1.1 400"));

    // HTTP/1.1 needs one Host: none, or two, may be routed otherwise by a proxy in front.
    for (const std::string& hosts : {std::string(), std::string("Host: a\r\nHost: b\r\n")}) {
        RawConnection raw(server_->Port());
        raw.Send("GET /health HTTP/1.1\r\n" + hosts + "\r\n" + hidden);
        bool closed = false;
        std::string text = raw.ReadAll(std::chrono::seconds(5), &closed);
        EXPECT_EQ(TakeReply(text).status, 400) << hosts;
        EXPECT_EQ(text, "") << hosts << ": a second reply came";
        EXPECT_TRUE(closed) << hosts;
    }
    RawConnection old10(server_->Port());  // HTTP/1.0 knows no Host
    old10.Send("GET /health HTTP/1.0\r\n\r\n");
    std::string answered = old10.ReadAll(std::chrono::seconds(5));
    EXPECT_EQ(TakeReply(answered).status, 200);

    EXPECT_EQ(UserById(ana)["userPuntaje"], 0);
    // A plain chunked body is still read, and the connection stays open for the next request.
    RawConnection chunked(server_->Port());
    std::string login =
        json{{"nombre", "Ana"}, {"apellido", "Gómez"}, {"correo", "ana@example.org"}}.dump();
    char size[16];
    std::snprintf(size, sizeof size, "%zx", login.size());
    chunked.Send("POST " + USERS + "login HTTP/1.1\r\nHost: localhost\r\n" +
                 "Transfer-Encoding: chunked\r\n\r\n" + size + "\r\n" + login + "\r\n0\r\n\r\n");
    std::string first = chunked.ReadReply(std::chrono::seconds(5));
    SplitReply logged = TakeReply(first);
    EXPECT_EQ(logged.status, 200);
    EXPECT_NE(logged.body.find("userId"), std::string::npos) << logged.body;
    chunked.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string second = chunked.ReadReply(std::chrono::seconds(5));
    EXPECT_EQ(TakeReply(second).status, 200);
}

// A chunk's size line may carry extensions and a chunked body may end in a trailer; streamed
// without end, either would grow the server's read buffer until the process died. Past a limit
// the request is refused and the connection closed, on every listener alike.
TEST_P(ServerTest, ChunkExtensionsAndTrailersCannotGrowTheServer) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain", "--set", "metrics_listen=127.0.0.1:0"});
    const std::string marker = "metrics on http://127.0.0.1:";
    const std::string output = server_->Output();
    ASSERT_NE(output.find(marker), std::string::npos) << output;
    const int metricsPort = std::atoi(output.c_str() + output.find(marker) + marker.size());
    struct Case {
        const char* name;
        std::string start;  // after the head
        std::string piece;  // repeated without end
    };
    const std::vector<Case> cases = {
        {"extensions of a chunk", "1", ";a=b"},
        {"extensions of the last chunk", "0", ";a=b"},
        {"a trailer", "1\r\nx\r\n0\r\n", "X-Trailer: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n"},
    };
    for (int port : {server_->Port(), metricsPort}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (port == metricsPort ? " (metrics)" : ""));
            RawConnection raw(port);
            ASSERT_TRUE(raw.Connected());
            raw.Send("POST " + USERS +
                     "login HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n" +
                     c.start);
            std::string piece;
            while (piece.size() < 4096)
                piece += c.piece;
            // Up to 4 MiB, far past any limit: the refusal comes long before.
            std::string text;
            bool closed = false;
            for (int i = 0; i < 1024 && !closed && text.empty(); ++i) {
                if (!raw.Send(piece)) break;
                text = raw.ReadAll(std::chrono::milliseconds(0), &closed);
            }
            text += raw.ReadAll(std::chrono::seconds(5), &closed);
            SplitReply reply = TakeReply(text);
            EXPECT_EQ(reply.status, 400) << reply.head;
            EXPECT_EQ(HeaderValue(reply.head, "Connection"), "close");
            EXPECT_TRUE(closed);
        }
    }
    EXPECT_EQ(client_->Get("/health").status, 200);
}

TEST_P(ServerTest, HeadRepliesCarryNoBody) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain"});
    int ana = NewPlayer("Ana");
    struct Case {
        std::string path;
        int status;
        std::string allow;  // the Allow header of a 405
    };
    const std::vector<Case> cases = {
        {"/health", 200, ""},
        {USERS + "GetUsuario/" + std::to_string(ana), 200, ""},
        {USERS + "getRankingFromUser", 200, ""},
        {USERS + "login", 405, "POST"},
        {USERS + "noSuchOperation", 404, ""},
    };
    for (const Case& c : cases) {
        // The HEAD and a GET after it on one connection: the GET's reply must start right
        // after the HEAD's head, and the HEAD's Content-Length is the GET's body length.
        RawConnection raw(server_->Port());
        // Both requests go out together, and the second asks for the connection to be closed, so
        // ReadAll has an end to read to. Any body sent after the HEAD's head would stand where the
        // GET's reply is expected.
        raw.Send("HEAD " + c.path + " HTTP/1.1\r\nHost: localhost\r\n\r\nGET " + c.path +
                 " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        std::string text = raw.ReadAll(std::chrono::seconds(5));
        // The flag says that this reply has a head and no body. Without it the Content-Length
        // would be taken at its word and the GET's reply consumed as the body.
        SplitReply head = TakeReply(text, true);
        SplitReply get = TakeReply(text);
        EXPECT_EQ(head.status, c.status) << c.path << "\n" << head.head;
        EXPECT_EQ(get.status, c.status) << c.path << ": the GET's reply does not follow the head";
        EXPECT_EQ(HeaderValue(head.head, "Content-Length"), std::to_string(get.body.size()))
            << c.path;
        EXPECT_EQ(HeaderValue(head.head, "Allow"), c.allow) << c.path;
        EXPECT_EQ(text, "") << c.path;
    }
}

// GZIPPED inflated; "<not gzip>" when it is not a whole gzip stream.
std::string Gunzip(const std::string& gzipped) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "<not gzip>";
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
    stream.avail_in = static_cast<uInt>(gzipped.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END && stream.avail_in == 0 ? out : "<not gzip>";
}

// A large reply goes gzipped to a client that takes gzip, whether a handler made it for the
// request (the list of all players) or it is kept for many (the ranking, made afresh and then
// from the cache), and as it is to one that does not (or refuses gzip with q=0), with Vary on
// both; a small reply goes as it is. A HEAD gets the head of the same choice.
TEST_P(ServerTest, LargeRepliesGoGzippedToClientsThatTakeGzip) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain"});
    int ana = 0;
    for (int i = 0; i < 30; ++i)
        ana = NewPlayer("Jugadora" + std::to_string(i), "fb" + std::to_string(i));
    const auto exchange = [&](const std::string& requests) {
        RawConnection raw(server_->Port());
        raw.Send(requests);
        return raw.ReadAll(std::chrono::seconds(5));
    };
    const auto request = [](const std::string& method, const std::string& path,
                            const std::string& accept, bool last = false) {
        return method + " " + path + " HTTP/1.1\r\nHost: localhost\r\n" +
               (accept.empty() ? "" : "Accept-Encoding: " + accept + "\r\n") +
               (last ? "Connection: close\r\n" : "") + "\r\n";
    };
    for (const std::string& path :
         {USERS + "GetAllUsuarios", USERS + "getRankingFromUser", USERS + "getRankingFromUser"}) {
        std::string text =
            exchange(request("GET", path, "") + request("GET", path, "deflate, gzip;q=0.8") +
                     request("GET", path, "gzip;q=0") + request("HEAD", path, "GZIP", true));
        SplitReply plain = TakeReply(text), packed = TakeReply(text), refused = TakeReply(text),
                   head = TakeReply(text, true);
        ASSERT_EQ(plain.status, 200) << path;
        ASSERT_GE(plain.body.size(), 1024u) << path;
        EXPECT_EQ(HeaderValue(plain.head, "Content-Encoding"), "") << path;
        EXPECT_EQ(HeaderValue(plain.head, "Vary"), "Accept-Encoding") << path;
        EXPECT_EQ(HeaderValue(packed.head, "Content-Encoding"), "gzip") << path;
        EXPECT_EQ(HeaderValue(packed.head, "Vary"), "Accept-Encoding") << path;
        EXPECT_LT(packed.body.size(), plain.body.size() / 2) << path;
        EXPECT_EQ(Gunzip(packed.body), plain.body) << path;
        EXPECT_EQ(HeaderValue(refused.head, "Content-Encoding"), "") << path;
        EXPECT_EQ(refused.body, plain.body) << path;
        EXPECT_EQ(head.status, 200) << path;
        EXPECT_EQ(HeaderValue(head.head, "Content-Encoding"), "gzip") << path;
        EXPECT_EQ(HeaderValue(head.head, "Content-Length"), std::to_string(packed.body.size()))
            << path;
        EXPECT_EQ(text, "") << path;
    }
    std::string text =
        exchange(request("GET", USERS + "GetUsuario/" + std::to_string(ana), "gzip", true));
    SplitReply small = TakeReply(text);
    EXPECT_EQ(small.status, 200);
    EXPECT_LT(small.body.size(), 1024u);
    EXPECT_EQ(HeaderValue(small.head, "Content-Encoding"), "");
    EXPECT_EQ(json::parse(small.body, nullptr, false).is_object(), true) << small.body;
}

TEST_P(ServerTest, ControlCharactersAreRefusedInEveryText) {
    Start();
    // The Facebook id is chosen for the cases below: "777", a NUL and "999" would equal it if the
    // text were cut at the NUL, and so would be taken for this player's.
    int nul = NewPlayer("Nul", "777");
    const std::string refusal = "caracteres no permitidos";
    // Each text as JSON would carry it ("\u0000" arrives as a NUL byte), in each operation.
    struct Case {
        const char* operation;
        json body;
    };
    // Built by count, because a string made from the literal "\0" would end at once and be empty.
    const std::string nulByte(1, '\0');
    // Most cases keep the control character in one field and the others plain, so the refusal
    // points at that field. When the body is written out, characters below 0x20 are escaped, while
    // 0x7f and the C1 control travel as raw bytes.
    const std::vector<Case> cases = {
        {"addUser", {{"userNombre", nulByte}, {"userApellido", "a"}, {"userCorreo", "c"}}},
        {"addUser", {{"userNombre", "Eva"}, {"userApellido", "a" + nulByte}, {"userCorreo", "c"}}},
        {"addUser", {{"userNombre", "Eva"}, {"userCorreo", "eva@x.org\r\nBcc: y"}}},
        {"addUser", {{"userNombre", "Eva"}, {"userFacebookId", "777" + nulByte + "999"}}},
        {"addUser", {{"userNombre", "Eva"}, {"location", "Lima\t"}}},
        {"addUser", {{"userNombre", "Eva"}, {"userfechaN", "01/02/2000\x7f"}}},
        {"addUser", {{"userNombre", "Eva\xc2\x85"}}},  // NEXT LINE, a C1 control
        {"addUser", {{"userNombre", "Eva"}, {"publicidadArboles", "S\n"}}},
        {"editUser",
         {{"userId", nul}, {"userNombre", "Nul"}, {"userFacebookId", "777" + nulByte + "1"}}},
        {"login",
         {{"nombre", "Nul" + nulByte + "anything"},
          {"apellido", "Gómez"},
          {"correo", "Nul@example.org"}}},
    };
    // The exact wording is required, as another refusal, such as a login that finds nobody, would
    // hide that the character had been let through.
    for (const Case& c : cases) {
        ExpectRefusal(client_->User(c.operation, c.body.dump()), refusal);
    }
    for (const std::string& nombre : {nulByte, std::string("Roble\n")}) {
        ExpectRefusal(client_->Clan("createClan", json{{"clanNombre", nombre},
                                                       {"clanPropietario", nul},
                                                       {"clanTag", "T"},
                                                       {"clanDescripcion", "d"}}
                                                      .dump()),
                      refusal);
    }
    // The same rule holds for the path: "%00" decodes to a NUL, and a lookup cut there would find
    // the player "777".
    ExpectRefusal(client_->User("GetUsuarioxFacebook", "", "777%00999"), refusal);
    // Nothing of it was stored: the list holds only the one player, unchanged.
    json all = client_->User("GetAllUsuarios");
    ASSERT_EQ(all.size(), 1u) << all.dump();
    EXPECT_EQ(all[0]["userFacebookId"], "777");
    EXPECT_EQ(client_->Clan("getRankingFromClans").size(), 0u);

    // A clan's description may hold line breaks and tabs, nothing else.
    json made = client_->Clan("createClan", json{{"clanNombre", "Robles"},
                                                 {"clanPropietario", nul},
                                                 {"clanTag", "T"},
                                                 {"clanDescripcion", "Somos\n\tlos robles"}}
                                                .dump());
    int clan = std::atoi(Mensaje(made).c_str());
    ASSERT_GT(clan, 0) << made.dump();
    EXPECT_EQ(ClanById(clan)["clanDescripcion"], "Somos\n\tlos robles");
}

// Opens a keep-alive connection and asks /health on it; null when no reply came in time.
std::unique_ptr<RawConnection> IdleConnection(int port) {
    auto raw = std::make_unique<RawConnection>(port);
    raw->Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string text = raw->ReadReply(std::chrono::seconds(3));
    // Being answered matters to the callers: it shows that the server has accepted the connection
    // and finished a request on it, so that it now waits idle.
    if (TakeReply(text).status != 200) return nullptr;
    return raw;
}

TEST_P(ServerTest, PastTheDescriptorLimitTheOldestIdleConnectionsMakeRoom) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    // A soft limit of 256 that the server raises to the hard one, 512: with no max_connections
    // set, the limit follows from those 512, and 700 idle connections would run out of them.
    // 32 I/O threads, as on a many-core machine, hold descriptors of their own too.
    client_.reset();
    server_ = std::make_unique<ServerProcess>(
        database_->Url(),
        std::vector<std::string>{"--plain", "--threads", "32", "--set", "access_log=off", "--set",
                                 "idle_timeout_ms=120000", "--set",
                                 "max_connections_per_address=100000"},
        256, 512);
    ASSERT_TRUE(server_->Running());
    std::ifstream limits("/proc/" + std::to_string(server_->Pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line) && !line.starts_with("Max open files")) {
    }
    EXPECT_NE(line.find(" 512 "), std::string::npos) << line;
    EXPECT_EQ(line.find(" 256 "), std::string::npos) << line;

    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 700; ++i) {
        idle.push_back(IdleConnection(server_->Port()));
        ASSERT_NE(idle.back(), nullptr) << "connection " << i << " was not answered";
    }
    // The first ones made room for the later ones; the latest still serves.
    bool closed = false;
    idle.front()->ReadAll(std::chrono::seconds(3), &closed);
    EXPECT_TRUE(closed);
    idle.back()->Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string text = idle.back()->ReadReply(std::chrono::seconds(3));
    EXPECT_EQ(TakeReply(text).status, 200);
}

TEST_P(ServerTest, ANewcomerTakesThePlaceOfAnIdleOrSlowConnectionAndIsRefusedOnlyWhenAllAreBusy) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain", "--set", "max_connections=8", "--set", "max_connections_per_address=100",
           "--set", "request_timeout_ms=60000", "--set", "statement_timeout_ms=30000"});
    int ana = NewPlayer("Ana");
    client_.reset();  // its keep-alive connection would be one of the eight

    // Eight connections in the middle of a request body: a sender that slow holds its place no
    // better than an idle connection, so a newcomer takes the place of the one that began first.
    const std::string start =
        "POST " + USERS + "login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4\r\n\r\n{}";
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->Port()));
        slow.back()->Send(start);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // one after the other
    }
    std::unique_ptr<RawConnection> newcomer = IdleConnection(server_->Port());
    EXPECT_NE(newcomer, nullptr) << "the newcomer was refused";
    // The first sender's place goes, or, on a slow build whose server has not read every
    // sender's bytes yet, a later one's that it still counts as idle: one of them made room.
    bool closed = false;
    slow.front()->ReadAll(std::chrono::seconds(3), &closed);
    for (size_t i = 1; i < slow.size() && !closed; ++i)
        slow[i]->ReadAll(std::chrono::milliseconds(200), &closed);
    EXPECT_TRUE(closed) << "every slow sender kept its place";
    slow.clear();
    newcomer.reset();

    // Eight requests that run (score reports waiting for a database another process holds):
    // every place is busy with a whole request, so a newcomer is refused at once.
    DatabaseStall stall(GetParam(), database_->Url());
    ASSERT_TRUE(stall.Held());
    const std::string report = json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump();
    std::vector<std::unique_ptr<RawConnection>> busy;
    std::string text;
    // A connection whose request the server has not read yet still counts as idle, and a loaded
    // machine may take a while to read eight: when the newcomer was let in, one of ours was
    // still idle, so the round is played again with a longer wait.
    for (int round = 1; round <= 3; ++round) {
        busy.clear();
        for (int i = 0; i < 8; ++i) {
            busy.push_back(std::make_unique<RawConnection>(server_->Port()));
            busy.back()->Send("POST " + USERS +
                              "actualizarPuntaje HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                              std::to_string(report.size()) + "\r\n\r\n" + report);
        }
        std::this_thread::sleep_for(std::chrono::seconds(round));  // their requests are read
        RawConnection refused(server_->Port());
        refused.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
        closed = false;
        text = refused.ReadAll(std::chrono::seconds(5), &closed);
        if (closed && text.empty()) break;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(text, "");

    // The requests end and their connections wait idle: the next newcomer takes the place of
    // the one idle longest. (The reply may reach us a moment before the server counts the
    // connection idle; a newcomer refused in that moment is refused at once, so a few tries
    // cost nothing.)
    stall.Release();
    for (auto& connection : busy) {
        std::string reply = connection->ReadReply(std::chrono::seconds(35));
        EXPECT_EQ(TakeReply(reply).status, 200);
    }
    for (int attempt = 0; attempt < 50 && newcomer == nullptr; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        newcomer = IdleConnection(server_->Port());
    }
    EXPECT_NE(newcomer, nullptr);
}

// One client address holds at most its share of the connections; other addresses (another
// loopback address stands for another client) are not held up by it.
TEST_P(ServerTest, OneAddressHoldsAtMostItsShareOfTheConnections) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain", "--set", "max_connections_per_address=4", "--set", "idle_timeout_ms=60000"});
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->Port(), "127.0.0.2"));
        ASSERT_TRUE(held.back()->Connected());
        held.back()->Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
        std::string text = held.back()->ReadReply(std::chrono::seconds(5));
        ASSERT_EQ(TakeReply(text).status, 200) << "connection " << i;
    }
    // A fifth from the same address is closed at once, unanswered.
    RawConnection fifth(server_->Port(), "127.0.0.2");
    fifth.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    bool closed = false;
    EXPECT_EQ(fifth.ReadAll(std::chrono::seconds(5), &closed), "");
    EXPECT_TRUE(closed);
    // Another address is served, and the first gets a place again once one of its own closed.
    RawConnection other(server_->Port(), "127.0.0.3");
    other.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string text = other.ReadReply(std::chrono::seconds(5));
    EXPECT_EQ(TakeReply(text).status, 200);
    held.pop_back();
    std::unique_ptr<RawConnection> again;
    for (int attempt = 0; attempt < 50 && again == nullptr; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto connection = std::make_unique<RawConnection>(server_->Port(), "127.0.0.2");
        connection->Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
        text = connection->ReadReply(std::chrono::seconds(5));
        if (TakeReply(text).status == 200) again = std::move(connection);
    }
    EXPECT_NE(again, nullptr);
}

// A request must come whole within the request time of its first byte, however slowly it
// trickles in, on the first request of a connection and on a later one alike; a sender that
// slow is closed, unanswered, and counted.
TEST_P(ServerTest, ARequestTricklingInIsClosedAtTheRequestTime) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--plain", "--set", "request_timeout_ms=1500", "--set", "idle_timeout_ms=60000", "--set",
           "metrics_listen=127.0.0.1:0"});
    const std::string request = "POST " + USERS +
                                "login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 40\r\n"
                                "X-Padding: " +
                                std::string(40, 'a') + "\r\n\r\n" + std::string(40, ' ');
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "a later request" : "the first request");
        RawConnection raw(server_->Port());
        if (later) {
            raw.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
            std::string first = raw.ReadReply(std::chrono::seconds(5));
            ASSERT_EQ(TakeReply(first).status, 200);
            std::this_thread::sleep_for(std::chrono::seconds(2));  // idle longer than 1.5 s
        }
        // A byte every 100 ms: the whole request would take 15 s.
        const auto began = std::chrono::steady_clock::now();
        size_t sent = 0;
        while (sent < request.size() && raw.Send(request.substr(sent, 1))) {
            ++sent;
            bool closed = false;
            std::string text = raw.ReadAll(std::chrono::milliseconds(100), &closed);
            EXPECT_EQ(text, "");
            if (closed) break;
        }
        EXPECT_LT(sent, request.size()) << "the whole request got through";
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    }
    const std::string marker = "metrics on http://127.0.0.1:";
    const std::string output = server_->Output();
    Client metrics(std::atoi(output.c_str() + output.find(marker) + marker.size()),
                   Transport::PLAIN);
    EXPECT_NE(metrics.Get("/metrics")
                  .body.find("arbolada_http_refusals_total{cause=\"request_timeout\"} 2\n"),
              std::string::npos);
}

TEST_P(ServerTest, AStalledDatabaseStillAnswersReadsAndHealthAndFailsWritesInTime) {
    Start({"--set", "statement_timeout_ms=1000", "--set", "health_timeout_ms=300", "--set",
           "db_threads=2", "--set", "queue_limit=4"});
    int ana = NewPlayer("Ana");
    ASSERT_EQ(Mensaje(Score(ana, "100")), "1");
    EXPECT_EQ(client_->Get("/health").status, 200);

    DatabaseStall stall(GetParam(), database_->Url());
    ASSERT_TRUE(stall.Held());
    // More score reports than the write lane has threads and queue: each gets the service's
    // error message, at once or after the statements' time limit, none hangs.
    const std::string serverError = "Error del servidor; intenta de nuevo más tarde.";
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 12; ++i) {
        writers.emplace_back([&] {
            Client client(server_->Port());
            json answer = client.User("actualizarPuntaje",
                                      json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump());
            if (Mensaje(answer) == serverError) ++failed;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Reads do not wait behind the writes, and the health check says what it sees.
    EXPECT_EQ(UserById(ana)["userPuntaje"], 1);
    EXPECT_EQ(client_->User("getRankingFromUser").size(), 1u);
    RawReply health = client_->Get("/health");
    EXPECT_EQ(health.status, 503) << health.body;
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(failed.load(), 12);
    EXPECT_TRUE(stall.Held());

    stall.Release();
    EXPECT_EQ(client_->Get("/health").status, 200);
    EXPECT_EQ(Mensaje(Score(ana, "100")), "1");
    EXPECT_EQ(UserById(ana)["userPuntaje"], 2);
}

// A stop whose drain ends with connections still open in every state (waiting for a request,
// in the middle of one, running one on a stalled database), on many I/O threads, again and
// again: each time the server closes what remains at the deadline and exits 0, in time, with
// nothing reported by the sanitizers (the asan tree runs this too).
TEST_P(ServerTest, AStopClosesWhatOutlivesTheDrainAndExits) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start();
    int ana = NewPlayer("Ana");
    const std::string report = json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        client_.reset();
        server_.reset();
        server_ = std::make_unique<ServerProcess>(
            database_->Url(), std::vector<std::string>{
                                  "--plain", "--threads", "15", "--set", "access_log=off", "--set",
                                  "drain_timeout_ms=300", "--set", "request_timeout_ms=60000",
                                  "--set", "statement_timeout_ms=30000"});
        ASSERT_TRUE(server_->Running());
        // Idle after a request, in the middle of one, and waiting for a stalled write.
        std::vector<std::unique_ptr<RawConnection>> open;
        for (int i = 0; i < 15; ++i) {
            open.push_back(IdleConnection(server_->Port()));
            ASSERT_NE(open.back(), nullptr);
        }
        DatabaseStall stall(GetParam(), database_->Url());
        ASSERT_TRUE(stall.Held());
        for (int i = 0; i < 15; ++i) {
            open.push_back(std::make_unique<RawConnection>(server_->Port()));
            open.back()->Send("POST " + USERS +
                              "login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 90\r\n\r\n{");
            open.push_back(std::make_unique<RawConnection>(server_->Port()));
            open.back()->Send("POST " + USERS +
                              "actualizarPuntaje HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                              std::to_string(report.size()) + "\r\n\r\n" + report);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all of them read
        const auto stopped = std::chrono::steady_clock::now();
        const int status = server_->StopWithin(SIGTERM, std::chrono::seconds(20));
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const std::string output = server_->Output();
        EXPECT_NE(output.find("arbolada-server: stopped"), std::string::npos) << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        if (HasFailure()) break;
    }
}

// A flood of health checks (more than their lane holds) does not make a healthy service look
// down: a check that cannot wait gets the last probe's answer while it is fresh. The metrics'
// listener answers /health too, for a balancer on a network players cannot reach, and both say
// 503 while the database stalls.
TEST_P(ServerTest, HealthChecksTellTheTruthUnderAFloodAndOnTheMetricsListener) {
    if (HttpLayerOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    Start({"--set", "metrics_listen=127.0.0.1:0", "--set", "health_timeout_ms=1000"});
    const std::string marker = "metrics on http://127.0.0.1:";
    const std::string output = server_->Output();
    ASSERT_NE(output.find(marker), std::string::npos) << output;
    const int metricsPort = std::atoi(output.c_str() + output.find(marker) + marker.size());
    std::atomic<int> ok{0}, other{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < 64; ++t) {
        flood.emplace_back([&] {
            Client client(server_->Port());
            for (int i = 0; i < 20; ++i)
                (client.Get("/health").status == 200 ? ok : other)++;
        });
    }
    for (auto& thread : flood)
        thread.join();
    EXPECT_EQ(other.load(), 0) << ok.load() << " answered 200";

    Client metrics(metricsPort, Transport::PLAIN);
    EXPECT_EQ(metrics.Get("/health").status, 200);
    DatabaseStall stall(GetParam(), database_->Url());
    ASSERT_TRUE(stall.Held());
    EXPECT_EQ(metrics.Get("/health").status, 503);
    EXPECT_EQ(client_->Get("/health").status, 503);
    stall.Release();
    EXPECT_EQ(metrics.Get("/health").status, 200);
}

// A database host that hangs (every backend serving the server stopped) holds nothing up for
// long: /health answers 503 and reads and writes get an answer within their time limits (a
// connection that gives no answer is dropped, and the next request opens another), and once
// the host runs again the server serves without a restart, every acknowledged write kept.
TEST_P(ServerTest, AHungDatabaseHostHoldsNothingUpAndTheServerRecovers) {
    if (GetParam() != Engine::POSTGRES) GTEST_SKIP() << "a backend process to stop: PostgreSQL";
    Start({"--set", "statement_timeout_ms=1000", "--set", "health_timeout_ms=500", "--set",
           "db_threads=2", "--set", "queue_limit=8"});
    int ana = NewPlayer("Ana");
    std::atomic<int> acknowledged{0};
    for (int i = 0; i < 5; ++i)
        acknowledged += Mensaje(Score(ana, "100")) == "1";
    ASSERT_EQ(acknowledged.load(), 5);
    ASSERT_EQ(client_->Get("/health").status, 200);

    // Answers within a few seconds, whatever they say: before, they hung for good.
    auto answeredIn = [](auto ask) {
        const auto start = std::chrono::steady_clock::now();
        ask();
        return std::chrono::steady_clock::now() - start;
    };
    std::atomic<int> unacknowledged{0};
    {
        StoppedBackends stopped(database_->Url());
        ASSERT_GE(stopped.Count(), 3u);  // reads', writes' and the probe's connections
        Client health(server_->Port());
        RawReply first;
        EXPECT_LT(answeredIn([&] { first = health.Get("/health"); }), std::chrono::seconds(3));
        EXPECT_EQ(first.status, 503) << first.body;
        std::vector<std::thread> askers;
        std::vector<std::chrono::steady_clock::duration> took(12);
        for (size_t i = 0; i < took.size(); ++i) {
            askers.emplace_back([&, i] {
                Client client(server_->Port());
                took[i] = answeredIn([&] {
                    if (i % 3 == 0) {
                        RawReply reply = client.Get("/health");
                        EXPECT_TRUE(reply.status == 200 || reply.status == 503) << reply.status;
                    } else if (i % 3 == 1) {
                        client.User("GetUsuario", "", std::to_string(ana));
                    } else if (Mensaje(client.User(
                                   "actualizarPuntaje",
                                   json{{"id", std::to_string(ana)}, {"puntaje", "100"}}.dump())) ==
                               "1") {
                        ++acknowledged;
                    } else {
                        ++unacknowledged;
                    }
                });
            });
        }
        for (auto& asker : askers)
            asker.join();
        for (size_t i = 0; i < took.size(); ++i)
            EXPECT_LT(took[i], std::chrono::seconds(5)) << "request " << i;
    }  // the backends run again

    bool healthy = false;
    for (int attempt = 0; attempt < 100 && !healthy; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        healthy = client_->Get("/health").status == 200;
    }
    EXPECT_TRUE(healthy);
    EXPECT_EQ(Mensaje(Score(ana, "100")), "1");
    ++acknowledged;
    // Every acknowledged report is there; one given up on may have landed all the same.
    const int64_t medals = UserById(ana)["userPuntaje"].get<int64_t>();
    EXPECT_GE(medals, acknowledged.load());
    EXPECT_LE(medals, acknowledged.load() + unacknowledged.load());
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerTest, ::testing::Values(Engine::SQLITE, Engine::POSTGRES),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                             // Gives the runs readable names, so that one engine can be picked
                             // with a test filter such as "*Sqlite".
                             return param.param == Engine::SQLITE ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server_test
