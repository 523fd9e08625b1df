// arbolada-server as an operator runs it: clan names folded alike on both engines and the
// migration of databases made before, a file-size limit, the metrics, the settings file, the
// backup command and the installed tree. The real program on loopback, on SQLite and PostgreSQL.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/service/protocol.h"
#include "server/storage/database.h"
#include "server/store/schema.h"
#include "server/store/service_messages.h"
#include "tests/support/command_run.h"
#include "tests/support/server_process.h"

namespace server_test {
namespace {

using nlohmann::json;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class OperationsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database_ = std::make_unique<TestDatabase>(GetParam());
        if (!database_->SkipReason().empty()) GTEST_SKIP() << database_->SkipReason();
        ASSERT_FALSE(database_->Url().empty());
    }
    void Start(std::vector<std::string> extra = {}, long long fileSizeLimit = 0) {
        client_.reset();
        server_.reset();
        extra.insert(extra.begin(), {"--set", "access_log=off"});
        server_ = std::make_unique<ServerProcess>(database_->Url(), extra, 0, 0, fileSizeLimit);
        ASSERT_TRUE(server_->Running());
        client_ = std::make_unique<Client>(server_->Port());
    }
    bool SqliteOnly() const { return GetParam() != Engine::SQLITE; }

    // Registers a player and returns their id.
    int NewPlayer(const std::string& nombre) {
        const std::string correo = std::to_string(++players_) + "@example.org";
        json body = {{"userNombre", nombre}, {"userApellido", "Gómez"}, {"userCorreo", correo}};
        std::string confirmed = Mensaje(client_->User("addUser", body.dump()));
        EXPECT_NE(confirmed.find(" correctamente"), std::string::npos) << confirmed;
        json user = client_->User(
            "login", json{{"nombre", nombre}, {"apellido", "Gómez"}, {"correo", correo}}.dump());
        return user.value("userId", 0);
    }
    // The answer of createClan: the new id as text, or a refusal.
    std::string CreateClan(const std::string& nombre, int owner) {
        return Mensaje(client_->Clan(
            "createClan", json{{"clanNombre", nombre}, {"clanPropietario", owner}}.dump()));
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Client> client_;
    int players_ = 0;
};

TEST_P(OperationsTest, ClanNamesFoldAlikeOnBothEngines) {
    Start();
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {"Los Árboles", "los árboles", true},
        {"ÑANDÚ", "ñandú", true},
        {"Pingüino", "PINGÜINO", true},
        {"Straße", "STRASSE", true},
        {"ΣΟΦΊΑ", "σοφία", true},
        {"ЁЛКА", "ёлка", true},
        {"Árbol", "A\u0301rbol", true},  // a combining accent equals the composed letter
        {"ＲＯＢＬＥ", "roble", true},   // full-width letters
        {"🌳 Bosque 42", "🌳 BOSQUE 42", true},
        {"Arboles", "Árboles", false},  // an accent is not a letter case
        {"Nina", "Niña", false},
        {"龍の森", "竜の森", false},  // no case: kept as written
        {"🌲", "🌳", false},
    };
    for (const Case& c : cases) {
        std::string id = CreateClan(c.first, NewPlayer("Ana"));
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << c.first << ": " << id;
        std::string second = CreateClan(c.second, NewPlayer("Bea"));
        if (c.same) {
            EXPECT_EQ(second, server::messages::CLAN_NAME_TAKEN) << c.first << " / " << c.second;
        } else {
            EXPECT_EQ(second.find_first_not_of("0123456789"), std::string::npos)
                << c.first << " / " << c.second << ": " << second;
        }
    }
}

TEST_P(OperationsTest, MigrationKeepsClansWhoseNamesNowCollideAndReportsThem) {
    // A database as the previous version left it: names unique by SQL lower(), which tells
    // these apart on both engines.
    {
        auto opened = server::Database::Open(database_->Url(), 1);
        ASSERT_TRUE(opened) << opened.error;
        std::unique_ptr<server::Database> database = std::move(opened.value);
        std::vector<server::Migration> before;
        for (const server::Migration& m : server::ArboladaMigrations()) {
            if (m.version <= 2) before.push_back(m);
        }
        ASSERT_TRUE(database->Migrate(before));
        auto failed = database->Transact(server::TransactionKind::WRITE, [](auto& tx) {
            for (const char* nombre : {"Ana", "Bea", "Eva", "Pia"}) {
                tx.Exec("INSERT INTO users (nombre, apellido, correo) VALUES ($1, 'G', $1)",
                        {std::string(nombre)});
            }
            tx.Exec("INSERT INTO clans (nombre, propietario) VALUES ('Straße', 1)");
            tx.Exec("INSERT INTO clans (nombre, propietario) VALUES ('STRASSE', 2)");
            tx.Exec("INSERT INTO clans (nombre, propietario) VALUES ('Robles', 3)");
            tx.Exec("UPDATE users SET clan_id = id WHERE id <= 3");
        });
        ASSERT_TRUE(failed) << failed.error;
    }
    client_.reset();
    server_ = std::make_unique<ServerProcess>(database_->Url());
    ASSERT_TRUE(server_->Running());
    client_ = std::make_unique<Client>(server_->Port());
    const std::string log = server_->Output();
    EXPECT_NE(log.find("migration: clan 2 'STRASSE' and clan 1 'Straße' have names that are now "
                       "equal"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("'Robles'"), std::string::npos) << log;

    // Both clans still work; neither name (in any case) can be taken again, another can.
    EXPECT_EQ(client_->Clan("getClan", "", "1")["clanNombre"], "Straße");
    EXPECT_EQ(client_->Clan("getClan", "", "2")["clanNombre"], "STRASSE");
    EXPECT_EQ(client_->Clan("getRankingFromClans").size(), 3u);
    for (const char* taken : {"strasse", "STRAßE", "robles"}) {
        EXPECT_EQ(CreateClan(taken, 4), server::messages::CLAN_NAME_TAKEN) << taken;
    }
    EXPECT_EQ(Mensaje(client_->User("removeUsuarioClan", R"({"id":2})")),
              server::messages::REMOVED_FROM_CLAN);  // the owner alone: clan 2 goes
    EXPECT_EQ(CreateClan("Strasse", 4), server::messages::CLAN_NAME_TAKEN);  // clan 1 keeps it
    EXPECT_EQ(CreateClan("Encinas", 4), "4");
}

TEST_P(OperationsTest, AFileSizeLimitFailsTheWriteAndTheServerGoesOn) {
    if (SqliteOnly()) GTEST_SKIP() << "the server writes files only on SQLite";
    Start({}, 256 * 1024);
    const int first = NewPlayer("Ana");
    ASSERT_GT(first, 0);
    // Each registration grows the write-ahead log until a write crosses the limit.
    std::string answer;
    int registered = 0;
    for (int i = 0; i < 400 && answer != server::messages::SERVER_ERROR; ++i) {
        json body = {{"userNombre", "Jugador " + std::to_string(i)},
                     {"userApellido", std::string(150, 'x')},
                     {"userCorreo", std::to_string(i) + "@example.org"}};
        answer = Mensaje(client_->User("addUser", body.dump()));
        if (answer.find(" correctamente") != std::string::npos) ++registered;
    }
    EXPECT_EQ(answer, server::messages::SERVER_ERROR) << "registered " << registered;
    EXPECT_GT(registered, 0);
    int status = 0;
    ASSERT_EQ(waitpid(server_->Pid(), &status, WNOHANG), 0) << "the server ended";
    // Reads go on, and what was acknowledged is there.
    EXPECT_EQ(client_->User("GetUsuario", "", std::to_string(first))["userNombre"], "Ana");
    EXPECT_EQ(client_->User("GetAllUsuarios").size(), static_cast<size_t>(registered + 1));
    // The health check says writes fail (its probe writes nothing, so it looks at the last
    // write too), until the limit is raised and a write goes through again.
    EXPECT_EQ(client_->Get("/health").status, 503);
    rlimit raised{};
    ASSERT_EQ(prlimit(server_->Pid(), RLIMIT_FSIZE, nullptr, &raised), 0);
    raised.rlim_cur = raised.rlim_max;
    ASSERT_EQ(prlimit(server_->Pid(), RLIMIT_FSIZE, &raised, nullptr), 0);
    json body = {{"userNombre", "Después"}, {"userApellido", "x"}, {"userCorreo", "d@example.org"}};
    EXPECT_NE(Mensaje(client_->User("addUser", body.dump())).find(" correctamente"),
              std::string::npos);
    EXPECT_EQ(client_->Get("/health").status, 200);
    EXPECT_EQ(server_->StopWith(SIGTERM), 0);
}

// A file-size limit below the size at which SQLite empties its write-ahead log on its own
// (1000 pages, about 4 MB): the log reaches the limit while the database is small. Every write
// still goes through: the log is emptied into the database and the write runs again, which
// the log says.
TEST_P(OperationsTest, AWriteAheadLogAtTheFileSizeLimitIsEmptiedAndWritesGoOn) {
    if (SqliteOnly()) GTEST_SKIP() << "the server writes files only on SQLite";
    Start({}, 256 * 1024);
    const int ana = NewPlayer("Ana");
    ASSERT_GT(ana, 0);
    const std::string body = json{{"id", ana}, {"puntaje", "100"}}.dump();  // one tree each
    int acknowledged = 0;
    for (int i = 0; i < 300; ++i)
        acknowledged += Mensaje(client_->User("actualizarPuntaje", body)) == "1";
    EXPECT_EQ(acknowledged, 300);
    EXPECT_EQ(client_->User("GetUsuario", "", std::to_string(ana))["userPuntaje"], 300);
    const std::string log = server_->Output();
    EXPECT_NE(log.find("emptied the write-ahead log into the database (wal_checkpoint(TRUNCATE)"),
              std::string::npos)
        << log;
    EXPECT_EQ(server_->StopWith(SIGTERM), 0);
}

TEST_P(OperationsTest, BackupOfALiveDatabaseHoldsEveryAcknowledgedWrite) {
    if (SqliteOnly())
        GTEST_SKIP() << "PostgreSQL is backed up with its own tools (docs/operations.md)";
    Start();
    const int ana = NewPlayer("Ana");
    const std::string clan = CreateClan("Robles", ana);
    ASSERT_EQ(clan, "1");
    std::atomic<int> acknowledged{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            Client client(server_->Port());
            const std::string body = json{{"id", ana}, {"puntaje", "100"}}.dump();
            for (int i = 0; i < 2000 && !done; ++i) {
                if (Mensaje(client.User("actualizarPuntaje", body)) == "1") ++acknowledged;
            }
        });
    }
    while (acknowledged < 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = acknowledged;
    const std::string path = database_->Url().substr(7);
    const std::string copy = path + ".copy";
    const std::string command = std::string(ARBOLADA_SERVER_PATH) + " backup --db " +
                                database_->Url() + " --to " + copy + " 2>&1";
    const int status = std::system(command.c_str());
    const int after = acknowledged;
    done = true;
    for (auto& writer : writers)
        writer.join();
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));  // one file, no log beside it
    // Every player's e-mail is in it: the owner's alone to read, whatever the umask says.
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto opened = server::Database::Open("sqlite:" + copy, 1);
    ASSERT_TRUE(opened) << opened.error;
    int64_t medals = -1, clanSum = -2;
    std::string integrity;
    auto failed = opened.value->Transact(server::TransactionKind::READ, [&](auto& tx) {
        integrity = tx.Query("PRAGMA integrity_check").at(0).Text(0);
        medals =
            tx.QueryInt("SELECT puntaje FROM users WHERE id = $1", {int64_t{ana}}).value_or(-1);
        clanSum = tx.QueryInt("SELECT puntaje FROM clans WHERE id = 1").value_or(-2);
    });
    ASSERT_TRUE(failed) << failed.error;
    EXPECT_EQ(integrity, "ok");
    EXPECT_GE(medals, before);  // every report acknowledged before the copy began
    EXPECT_LE(medals, after);
    EXPECT_EQ(clanSum, medals);  // one moment: the clan's sum agrees with its member

    // Wrong uses are refused with a reason and no file.
    const std::string bin = ARBOLADA_SERVER_PATH;
    EXPECT_NE(std::system((bin + " backup --db sqlite:" + path + ".none --to " + copy +
                           ".x >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_FALSE(std::filesystem::exists(copy + ".x"));
    EXPECT_NE(std::system(
                  (bin + " backup --db " + database_->Url() + " --to " + path + " >/dev/null 2>&1")
                      .c_str()),
              0);
    EXPECT_EQ(
        WEXITSTATUS(std::system(
            (bin + " backup --db postgresql://x@localhost/y --to f >/dev/null 2>&1").c_str())),
        2);
    // The copy cannot take its name (a folder that holds a file stands there): the reason is
    // the rename's own.
    const std::string folder = copy + ".folder";
    std::filesystem::create_directories(folder + "/inside");
    const test_support::CommandRun refused = test_support::RunCommand(
        bin + " backup --db " + database_->Url() + " --to " + folder + " 2>&1");
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.output.find("cannot rename the copy to " + folder + ": "), std::string::npos)
        << refused.output;
    EXPECT_EQ(refused.output.find("Success"), std::string::npos) << refused.output;
    EXPECT_TRUE(std::filesystem::exists(folder + "/inside"));
    std::filesystem::remove_all(folder);
}

// The friends' records: the players whose Facebook ids the request lists, past the limit of
// the list of all players, each once, lowest ids first, as anyone may read them; ids nobody
// holds (and the empty one) give nobody, and a list the service cannot read is refused.
TEST_P(OperationsTest, FriendsRecordsAreThePlayersWithTheListedFacebookIds) {
    Start({"--set", "users_limit=2"});
    std::vector<int> ids;
    for (const char* facebookId : {"fbA", "", "fbC", "fbD", "fbE"}) {
        const std::string correo = std::to_string(++players_) + "@example.org";
        json body = {{"userFacebookId", facebookId},
                     {"userNombre", "Jugador"},
                     {"userApellido", facebookId},
                     {"userCorreo", correo}};
        ASSERT_NE(Mensaje(client_->User("addUser", body.dump())).find(" correctamente"),
                  std::string::npos);
        ids.push_back(
            client_
                ->User("login",
                       json{{"nombre", "Jugador"}, {"apellido", facebookId}, {"correo", correo}}
                           .dump())
                .value("userId", 0));
    }
    ASSERT_EQ(client_->User("GetAllUsuarios").size(), 2u) << "the list of all stops at the limit";
    const json found = client_->User(
        "GetUsuariosxFacebook", json{{"ids", {"fbE", "fbC", "nobody", "fbC", "", "fbe"}}}.dump());
    ASSERT_TRUE(found.is_array()) << found.dump();
    ASSERT_EQ(found.size(), 2u) << found.dump();
    EXPECT_EQ(found[0]["userId"], ids[2]);
    EXPECT_EQ(found[0]["userFacebookId"], "fbC");
    EXPECT_EQ(found[1]["userId"], ids[4]);
    EXPECT_EQ(found[1]["userApellido"], "fbE");
    EXPECT_EQ(found[1]["userCorreo"], "") << "another player's e-mail is never given";
    EXPECT_TRUE(client_->User("GetUsuariosxFacebook", R"({"ids":[]})").empty());
    EXPECT_TRUE(client_->User("GetUsuariosxFacebook", "{}").empty());

    json tooMany = json::array();
    for (size_t i = 0; i <= game::protocol::FRIENDS_PER_REQUEST; ++i)
        tooMany.push_back("fb" + std::to_string(i));
    const struct {
        std::string body;
        std::string refusal;
    } refused[] = {
        {R"(["fbC"])", server::messages::BAD_REQUEST},
        {R"({"ids":"fbC"})", server::messages::BAD_REQUEST},
        {R"({"ids":["fbC",3]})", server::messages::BAD_REQUEST},
        {json{{"ids", tooMany}}.dump(), server::messages::BAD_REQUEST},
        {json{{"ids", {"fbC", "fb\u0001"}}}.dump(), server::messages::TEXT_CONTROL},
        {json{{"ids", {std::string(201, '7')}}}.dump(), server::messages::TEXT_TOO_LONG},
    };
    for (const auto& r : refused)
        EXPECT_EQ(Mensaje(client_->User("GetUsuariosxFacebook", r.body)), r.refusal) << r.body;
}

TEST_P(OperationsTest, MetricsCountRequestsOnTheirOwnListenerAndTheLogIsJson) {
    if (SqliteOnly()) GTEST_SKIP() << "the HTTP layer's figures are the same on both engines";
    Start({"--set", "metrics_listen=127.0.0.1:0", "--set", "ranking_cache_ms=600000", "--set",
           "access_log=on", "--set", "access_log_format=json"});
    const std::string marker = "metrics on http://127.0.0.1:";
    const std::string started = server_->Output();
    ASSERT_NE(started.find(marker), std::string::npos) << started;
    Client metrics(std::atoi(started.c_str() + started.find(marker) + marker.size()),
                   Transport::PLAIN);

    const std::string users = "/VIVERERIDADIREDIVE/Services/UsuarioServices.svc/";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(client_->Get(users + "getRankingFromUser").status, 200);
        EXPECT_EQ(client_->Get(users + "GetAllUsuarios").status, 200);
    }
    EXPECT_EQ(client_->Get(users + "GetUsuario/7").status, 200);  // nobody: a refusal
    EXPECT_EQ(client_->Get("/nothing/here").status, 404);
    EXPECT_EQ(client_->Get("/metrics").status, 404);  // never on the players' listener
    // Refusals of the HTTP layer itself, counted by cause.
    EXPECT_EQ(client_->Get(users + "GetUsuario/%zz").status, 400);
    EXPECT_EQ(
        Client(server_->Port()).Get("/health", {{"X-Padding", std::string(9000, 'a')}}).status,
        431);

    const std::string ranking = "route=\"" + users + "getRankingFromUser\"";
    const std::vector<std::string> expected = {
        "arbolada_http_requests_total{" + ranking + ",status=\"200\"} 3\n",
        "arbolada_http_requests_total{route=\"" + users +
            "GetUsuario/{param}\",status=\"200\"} 1\n",
        "arbolada_http_requests_total{route=\"-\",status=\"404\"} 2\n",
        "arbolada_http_request_duration_seconds_bucket{" + ranking + ",le=\"+Inf\"} 3\n",
        "arbolada_http_request_duration_seconds_count{" + ranking + "} 3\n",
        "arbolada_ranking_cache_total{ranking=\"players\",outcome=\"hit\"} 2\n",
        "arbolada_ranking_cache_total{ranking=\"players\",outcome=\"miss\"} 1\n",
        // The list of all players comes from the same cache.
        "arbolada_ranking_cache_total{ranking=\"all_users\",outcome=\"hit\"} 2\n",
        "arbolada_ranking_cache_total{ranking=\"all_users\",outcome=\"miss\"} 1\n",
        // SQLite writes with one connection, PostgreSQL with db_threads (4).
        "arbolada_db_connections{pool=\"writes\",state=\"idle\"} " +
            std::string(GetParam() == Engine::SQLITE ? "1" : "4") + "\n",
        "arbolada_db_retries_total 0\n",
        "arbolada_storage_errors_total 0\n",
        "# TYPE arbolada_http_request_duration_seconds histogram\n",
        "arbolada_http_connections_open 1\n",  // the test's one keep-alive connection
        "arbolada_http_refusals_total{cause=\"bad_request\"} 1\n",
        "arbolada_http_refusals_total{cause=\"head_too_large\"} 1\n",
        "arbolada_http_refusals_total{cause=\"queue_full\"} 0\n",
        "# TYPE arbolada_http_refusals_total counter\n",
    };
    // A request is counted once its reply is written, and a closed connection once the server
    // has let it go: the last of each may lag a moment.
    RawReply page;
    for (int attempt = 0; attempt < 100; ++attempt) {
        page = metrics.Get("/metrics");
        bool whole = true;
        for (const std::string& line : expected)
            whole = whole && page.body.find(line) != std::string::npos;
        if (whole) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(page.status, 200);
    for (const std::string& line : expected)
        EXPECT_NE(page.body.find(line), std::string::npos) << line << "\n" << page.body;

    // The access log: one JSON object a line (written by the log's own thread shortly after
    // each reply, and the test reads the server's output on a thread of its own: a short wait).
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string output = server_->Output();
        if (output.find("\"route\":\"-\",\"status\":404") !=
            output.rfind("\"route\":\"-\",\"status\":404")) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Every line is one: the requests', and the server's own from its start to its stop.
    ASSERT_EQ(WEXITSTATUS(server_->StopWith(SIGTERM)), 0);
    std::stringstream log(server_->Output());
    std::string line;
    int refusals = 0;
    std::vector<std::string> messages;
    while (std::getline(log, line)) {
        if (line.empty()) continue;
        json entry = json::parse(line, nullptr, false);
        ASSERT_TRUE(entry.is_object()) << line;
        EXPECT_TRUE(entry["time"].is_string() && entry["time"].get<std::string>().ends_with("Z"))
            << line;
        if (entry.contains("message")) {
            EXPECT_EQ(entry["level"], "info") << line;
            messages.push_back(entry["message"]);
            continue;
        }
        EXPECT_TRUE(entry["ms"].is_number()) << line;
        if (entry["route"] == "-" && entry["status"] == 404 && entry["method"] == "GET") ++refusals;
    }
    EXPECT_EQ(refusals, 2) << server_->Output();
    ASSERT_EQ(messages.size(), 3u) << server_->Output();
    EXPECT_TRUE(messages[0].starts_with("arbolada-server: metrics on http://127.0.0.1:"));
    EXPECT_TRUE(messages[1].starts_with("arbolada-server: listening on https://127.0.0.1:"));
    EXPECT_EQ(messages[2], "arbolada-server: stopped");
}

TEST_P(OperationsTest, RateLimitBelievesTheForwardedAddressOfTrustedProxiesOnly) {
    if (SqliteOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    // One request a second per client: a second one at once is refused.
    auto status = [](Client& client, const std::string& forwarded) {
        return client.Get("/nothing", {{"X-Forwarded-For", forwarded}}).status;
    };
    {
        ServerProcess behind(database_->Url(), {"--plain", "--set", "access_log=off", "--set",
                                                "rate_limit=1", "--set", "rate_burst=1", "--set",
                                                "trusted_proxies=10.9.0.0/16, 127.0.0.1"});
        ASSERT_TRUE(behind.Running());
        Client client(behind.Port(), Transport::PLAIN);
        EXPECT_EQ(status(client, "203.0.113.7"), 404);  // each player their own allowance
        EXPECT_EQ(status(client, "203.0.113.8"), 404);
        EXPECT_EQ(status(client, "203.0.113.7"), 429);
        // A client writing the header's left part is still known by the right-most hop that is
        // not a trusted proxy (the other proxies are skipped).
        EXPECT_EQ(status(client, "198.51.100.1, 203.0.113.8, 10.9.3.4"), 429);
        EXPECT_EQ(status(client, "198.51.100.2, 10.9.3.4"), 404);
        EXPECT_EQ(status(client, "not an address"), 404);  // the proxy itself, 127.0.0.1
    }
    // Without trusted proxies, the header is anyone's and counts for nothing.
    ServerProcess open(database_->Url(), {"--plain", "--set", "access_log=off", "--set",
                                          "rate_limit=1", "--set", "rate_burst=1"});
    ASSERT_TRUE(open.Running());
    Client client(open.Port(), Transport::PLAIN);
    EXPECT_EQ(status(client, "203.0.113.7"), 404);
    EXPECT_EQ(status(client, "203.0.113.8"), 429);
}

TEST_P(OperationsTest, SighupLoadsARenewedCertificateWithoutDroppingConnections) {
    if (SqliteOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    namespace fs = std::filesystem;
    // The server's certificate files start as the tests' own one, which the client trusts.
    const std::string dir = database_->Url().substr(7, database_->Url().rfind('/') - 7);
    const std::string cert = dir + "/server-cert.pem", key = dir + "/server-key.pem";
    fs::copy_file(Certificate().certFile, cert);
    fs::copy_file(Certificate().keyFile, key);
    ServerProcess server(database_->Url(),
                         {"--cert", cert, "--key", key, "--set", "access_log=off"});
    ASSERT_TRUE(server.Running());
    Client kept(server.Port());
    ASSERT_EQ(kept.Get("/health").status, 200);

    // The subject of the certificate a new connection is shown.
    auto subject = [&] {
        const std::string out = dir + "/subject.txt";
        std::system(("openssl s_client -connect 127.0.0.1:" + std::to_string(server.Port()) +
                     " </dev/null 2>/dev/null | openssl x509 -noout -subject >" + out + " 2>&1")
                        .c_str());
        return ReadFile(out);
    };
    EXPECT_NE(subject().find("CN = localhost"), std::string::npos);
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                           "/CN=renovado -keyout " +
                           key + " -out " + cert + " >/dev/null 2>&1")
                              .c_str()),
              0);
    kill(server.Pid(), SIGHUP);
    std::string seen;
    for (int attempt = 0; attempt < 100 && seen.find("renovado") == std::string::npos; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        seen = subject();
    }
    EXPECT_NE(seen.find("CN = renovado"), std::string::npos) << seen << server.Output();
    // The connection opened before still serves, and the server lives on.
    EXPECT_EQ(kept.Get("/health").status, 200);
    EXPECT_NE(server.Output().find("SIGHUP: certificate " + cert), std::string::npos)
        << server.Output();

    // A broken pair keeps the one in use.
    std::ofstream(key) << "not a key\n";
    kill(server.Pid(), SIGHUP);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (server.Output().find("the certificate in use stays") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_NE(server.Output().find("the certificate in use stays"), std::string::npos);
    EXPECT_NE(subject().find("CN = renovado"), std::string::npos);
    EXPECT_EQ(server.StopWith(SIGTERM), 0);
}

// The listener offers what current browsers and the game's libcurl use, and nothing weaker:
// TLS 1.2 with forward secrecy and authenticated encryption, and TLS 1.3. A certificate or key
// that does not load stops the server with a line naming the file.
// A slip in the settings file is read as meant and said in the log at start: a byte order
// mark before the first key, a key given twice.
TEST_P(OperationsTest, TheServerSaysWhatItsSettingsFileHasBySlip) {
    if (SqliteOnly()) GTEST_SKIP() << "the settings are the same on both engines";
    const std::string dir = database_->Url().substr(7, database_->Url().rfind('/') - 7);
    const std::string config = dir + "/arbolada-server.conf";
    std::ofstream(config)
        << "\xEF\xBB\xBFmetrics_listen = 127.0.0.1:0\nrate_limit = 5\nrate_limit = 0\n";
    ServerProcess server(database_->Url(), {"--plain", "--config", config});
    ASSERT_TRUE(server.Running());
    const std::string output = server.Output();
    EXPECT_NE(output.find("metrics on http://127.0.0.1:"), std::string::npos)  // the first key
        << output;
    EXPECT_NE(output.find("[warning] " + config + ":3: rate_limit is given again (line 2 too)"),
              std::string::npos)
        << output;
}

TEST_P(OperationsTest, TlsOffersOnlyStrongCiphersAndABadFileIsNamed) {
    if (SqliteOnly()) GTEST_SKIP() << "the HTTP layer is the same on both engines";
    ServerProcess server(database_->Url(), {"--set", "access_log=off"});
    ASSERT_TRUE(server.Running());
    struct Case {
        const char* client;  // openssl s_client's options (SECLEVEL=0: the client offers it)
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"-tls1_3", true},
        {"-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", true},
        {"-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", true},
        {"-tls1_2 -cipher 'AES128-SHA:@SECLEVEL=0'", false},               // static RSA, CBC, SHA-1
        {"-tls1_2 -cipher 'ECDHE-RSA-AES128-SHA:@SECLEVEL=0'", false},     // CBC with SHA-1
        {"-tls1_2 -cipher 'AES128-GCM-SHA256:@SECLEVEL=0'", false},        // static RSA
        {"-tls1_2 -cipher 'ECDHE-RSA-AES256-SHA384:@SECLEVEL=0'", false},  // CBC
    };
    for (const Case& c : cases) {
        const int status =
            std::system(("openssl s_client -connect 127.0.0.1:" + std::to_string(server.Port()) +
                         " " + c.client + " </dev/null >/dev/null 2>&1")
                            .c_str());
        EXPECT_EQ(status == 0, c.accepted) << c.client;
    }

    const std::string dir = database_->Url().substr(7, database_->Url().rfind('/') - 7);
    const std::string otherKey = dir + "/other-key.pem", otherCert = dir + "/other-cert.pem";
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=x "
                           "-keyout " +
                           otherKey + " -out " + otherCert + " >/dev/null 2>&1")
                              .c_str()),
              0);
    struct Bad {
        std::string cert, key;
        std::string named;  // the file the line must name
    };
    const std::vector<Bad> bad = {
        {dir + "/missing-cert.pem", Certificate().keyFile, dir + "/missing-cert.pem"},
        {Certificate().certFile, dir + "/missing-key.pem", dir + "/missing-key.pem"},
        {Certificate().certFile, otherKey, otherKey},  // a key of another certificate
    };
    for (const Bad& b : bad) {
        const std::string out = dir + "/start.txt";
        const int status = std::system((std::string(ARBOLADA_SERVER_PATH) + " --db " +
                                        database_->Url() + " --listen 127.0.0.1:0 --cert " +
                                        b.cert + " --key " + b.key + " >" + out + " 2>&1")
                                           .c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1) << b.named;
        EXPECT_NE(ReadFile(out).find(b.named), std::string::npos) << ReadFile(out);
    }
}

// The tree `cmake --install` makes: programs, the example settings file (which the installed
// server accepts), a hardened unit that systemd-analyze finds sound, and the sample users the
// installed emulation of the social network serves.
TEST(Installation, InstalledTreeServesWithTheExampleSettingsAndTheUnitVerifies) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "arbolada-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string prefix = pattern;
    struct Removed {
        std::string dir;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removed{prefix};
    ASSERT_EQ(
        std::system((std::string(ARBOLADA_CMAKE) + " --install " ARBOLADA_BUILD_DIR " --prefix " +
                     prefix + " >" + prefix + "/install.log 2>&1")
                        .c_str()),
        0)
        << ReadFile(prefix + "/install.log");
    for (const char* program :
         {"arbolada-server", "arbolada-client", "arbolada-save", "arbolada-social-sim"}) {
        EXPECT_EQ(access((prefix + "/bin/" + program).c_str(), X_OK), 0) << program;
    }
    const std::string example = prefix + "/share/arbolada/arbolada-server.conf.example";
    const std::string unitFile = prefix + "/lib/systemd/system/arbolada-server.service";
    const std::string unit = ReadFile(unitFile);
    for (const std::string& line :
         {"ExecStart=" + prefix +
              "/bin/arbolada-server --config /etc/arbolada/arbolada-server.conf",
          std::string("User=arbolada"), std::string("NoNewPrivileges=yes"),
          std::string("PrivateTmp=yes"), std::string("ProtectSystem=strict"),
          std::string("StateDirectory=arbolada"), std::string("CapabilityBoundingSet=\n"),
          std::string("MemoryMax=")}) {
        EXPECT_NE(unit.find(line), std::string::npos) << line << "\n" << unit;
    }
    if (std::system("command -v systemd-analyze >/dev/null 2>&1") == 0) {
        const std::string verify =
            "systemd-analyze verify " + unitFile + " >" + prefix + "/verify.log 2>&1";
        EXPECT_EQ(std::system(verify.c_str()), 0) << ReadFile(prefix + "/verify.log");
    }

    // The example file as installed, with only the database and the address changed on the
    // command line: the server starts on it, serves and stops gracefully.
    const std::string run = "timeout -s TERM 3 " + prefix + "/bin/arbolada-server --config " +
                            example + " --plain --db sqlite:" + prefix +
                            "/a.db --listen 127.0.0.1:0 >" + prefix + "/run.log 2>&1";
    std::system(run.c_str());
    const std::string log = ReadFile(prefix + "/run.log");
    EXPECT_NE(log.find("listening on http://127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find("arbolada-server: stopped"), std::string::npos) << log;

    // The social network's emulation serves the sample users installed beside it.
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/arbolada/sample_users.json"));
    const std::string social = "timeout -s TERM 2 " + prefix +
                               "/bin/arbolada-social-sim --listen 127.0.0.1:0 >" + prefix +
                               "/social.log 2>&1";
    std::system(social.c_str());
    const std::string socialLog = ReadFile(prefix + "/social.log");
    EXPECT_NE(socialLog.find("arbolada-social-sim: serving http://127.0.0.1:"), std::string::npos)
        << socialLog;
}

INSTANTIATE_TEST_SUITE_P(Engines, OperationsTest,
                         ::testing::Values(Engine::SQLITE, Engine::POSTGRES),
                         [](const ::testing::TestParamInfo<Engine>& param) {
                             return param.param == Engine::SQLITE ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace server_test
