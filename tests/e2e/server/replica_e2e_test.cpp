// arbolada-server with replicas for the reads that may lag (db_read): the real program on a
// real PostgreSQL primary and a real streaming replica of it (tests/e2e/server/replica_pair.sh,
// sockets only). A replica whose replay is paused shows which reads went to it: those that may
// lag (the rankings, a clan's members) answer what it holds, within db_read_max_lag_ms; a
// player's own record and every write never go there, and past the bound the primary answers.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/support/server_process.h"

namespace server_test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A primary and a replica of the test's own; Skip() says why there are none.
class ReplicaPair {
public:
    ReplicaPair() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arbolada-replica-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            skip_ = "no temporary folder";
            return;
        }
        dir_ = pattern;
        std::string out;
        int status = Script("start", &out);
        if (status == 3) {
            skip_ = out;
            return;
        }
        auto newline = out.find('\n');
        if (status != 0 || newline == std::string::npos) {
            ADD_FAILURE() << "replica_pair.sh start failed: " << out;
            return;
        }
        primary_ = out.substr(0, newline);
        replica_ = out.substr(newline + 1);
        while (!replica_.empty() && replica_.back() == '\n')
            replica_.pop_back();
    }
    ~ReplicaPair() {
        if (!dir_.empty()) Script("stop");
    }
    const std::string& Skip() const { return skip_; }
    const std::string& Primary() const { return primary_; }
    const std::string& Replica() const { return replica_; }
    bool Ready() const { return !primary_.empty() && !replica_.empty(); }

    // Runs SQL on the replica as its superuser; the first cell of the answer ("" on failure).
    std::string OnReplica(const std::string& sql) const {
        PGconn* conn = PQconnectdb(replica_.c_str());
        std::string cell;
        if (PQstatus(conn) == CONNECTION_OK) {
            PGresult* result = PQexec(conn, sql.c_str());
            if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0) {
                cell = PQgetvalue(result, 0, 0);
            }
            PQclear(result);
        }
        PQfinish(conn);
        return cell;
    }
    // Stops replaying what the primary sends (the replica keeps receiving it), and waits
    // until it has stopped.
    void PauseReplay() const {
        OnReplica("SELECT pg_wal_replay_pause()");
        for (int i = 0; i < 200 && OnReplica("SELECT pg_get_wal_replay_pause_state()") != "paused";
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(OnReplica("SELECT pg_get_wal_replay_pause_state()"), "paused");
    }
    void ResumeReplay() const { OnReplica("SELECT pg_wal_replay_resume()"); }
    int Script(const std::string& verb, std::string* out = nullptr) const {
        std::string command =
            std::string(ARBOLADA_REPLICA_PAIR) + " " + verb + " " + dir_ + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return -1;
        std::string text;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        int status = pclose(pipe);
        if (out != nullptr) *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string dir_, primary_, replica_, skip_;
};

// One arbolada-server on the pair with its metrics listener, and the calls the test makes.
class Service {
public:
    Service(const ReplicaPair& pair, const std::string& replicaUrl, int maxLagMs)
        : process_(pair.Primary(),
                   {"--set", "db_read=" + replicaUrl, "--set",
                    "db_read_max_lag_ms=" + std::to_string(maxLagMs), "--set", "ranking_cache_ms=0",
                    "--set", "metrics_listen=127.0.0.1:0", "--set", "access_log=off"}) {
        const std::string marker = "metrics on http://127.0.0.1:";
        const std::string started = process_.Output();
        if (!process_.Running() || started.find(marker) == std::string::npos) {
            ADD_FAILURE() << "the server did not start: " << started;
            return;
        }
        metricsPort_ = std::atoi(started.c_str() + started.find(marker) + marker.size());
        client_ = std::make_unique<Client>(process_.Port());
    }
    bool Up() const { return client_ != nullptr; }
    Client& Calls() { return *client_; }
    std::string Output() const { return process_.Output(); }

    // The reads that may lag answered by WHO ("replica" or "primary") so far.
    long long Lagging(const std::string& who) {
        Client metrics(metricsPort_, Transport::PLAIN);
        const std::string body = metrics.Get("/metrics").body;
        const std::string line = "arbolada_db_lagging_reads_total{answered_by=\"" + who + "\"} ";
        auto at = body.find(line);
        return at == std::string::npos ? -1 : std::atoll(body.c_str() + at + line.size());
    }
    // The medals the players' ranking gives PLAYER (-1 when not in it), and who answered.
    long long RankedMedals(int player, std::string* answeredBy = nullptr) {
        const long long replica = Lagging("replica");
        long long medals = -1;
        for (const json& user : client_->User("getRankingFromUser")) {
            if (user["userId"] == player) medals = user["userPuntaje"].get<long long>();
        }
        if (answeredBy != nullptr)
            *answeredBy = Lagging("replica") > replica ? "replica" : "primary";
        return medals;
    }
    long long OwnMedals(int player) {
        return client_->User("GetUsuario", "", std::to_string(player))["userPuntaje"]
            .get<long long>();
    }
    void Score(int player, const char* puntaje) {
        json answer = client_->User(
            "actualizarPuntaje", json{{"id", std::to_string(player)}, {"puntaje", puntaje}}.dump());
        ASSERT_NE(Mensaje(answer).find_first_of("0123456789"), std::string::npos) << answer.dump();
    }
    int NewPlayer(const std::string& nombre) {
        const std::string correo = nombre + "@example.org";
        client_->User("addUser", json{{"userFacebookId", ""},
                                      {"userNombre", nombre},
                                      {"userApellido", "Gómez"},
                                      {"userCorreo", correo},
                                      {"location", "Sevilla"},
                                      {"publicidadArboles", "S"},
                                      {"publicidadCompania", "N"}}
                                     .dump());
        json user = client_->User(
            "login", json{{"nombre", nombre}, {"apellido", "Gómez"}, {"correo", correo}}.dump());
        return user.value("userId", 0);
    }

private:
    ServerProcess process_;
    int metricsPort_ = 0;
    std::unique_ptr<Client> client_;
};

// Asks CONDITION every 50 ms for up to SECONDS; true once it holds.
bool Eventually(double seconds, const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(ReplicaReads, LaggingReadsGoToAFreshReplicaAndNothingElseEverDoes) {
    ReplicaPair pair;
    if (!pair.Skip().empty()) GTEST_SKIP() << pair.Skip();
    ASSERT_TRUE(pair.Ready());
    // A bound far longer than the test: a replica once shown fresh answers throughout.
    Service loose(pair, pair.Replica(), 600000);
    ASSERT_TRUE(loose.Up());
    const int ana = loose.NewPlayer("Ana");
    ASSERT_GT(ana, 0);
    loose.Score(ana, "500");  // 5 trees
    std::string by;
    ASSERT_TRUE(
        Eventually(30, [&] { return loose.RankedMedals(ana, &by) == 5 && by == "replica"; }))
        << "no ranking came from the replica: " << loose.Output();

    pair.PauseReplay();
    loose.Score(ana, "300");  // acknowledged by the primary; the replica has not applied it
    // The player's own record and the log-in's never come from the replica.
    EXPECT_EQ(loose.OwnMedals(ana), 8);
    EXPECT_EQ(
        loose.Calls().User(
            "login", json{{"nombre", "Ana"}, {"apellido", "Gómez"}, {"correo", "Ana@example.org"}}
                         .dump())["userPuntaje"],
        8);
    // The ranking may lag: it comes from the replica, as it stood.
    EXPECT_EQ(loose.RankedMedals(ana, &by), 5);
    EXPECT_EQ(by, "replica");

    // A clan made now is not on the replica: the clans' ranking lags, but its members (a
    // clan the replica does not know yet) are asked of the primary.
    json made = loose.Calls().Clan("createClan", json{{"clanNombre", "Robles"},
                                                      {"clanPropietario", ana},
                                                      {"clanTag", "R"},
                                                      {"clanDescripcion", "d"}}
                                                     .dump());
    const int clan = std::atoi(Mensaje(made).c_str());
    ASSERT_GT(clan, 0) << made.dump();
    EXPECT_EQ(loose.Calls().Clan("getRankingFromClans"), json::array());
    json members = loose.Calls().User("getUsersRankingFromClans", "", std::to_string(clan));
    ASSERT_TRUE(members.is_array()) << members.dump();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["userId"], ana);
    EXPECT_EQ(members[0]["userPuntaje"], 8);

    // A server with a short bound: the paused replica cannot show that it holds the last
    // write, so its rankings come from the primary.
    Service strict(pair, pair.Replica(), 200);
    ASSERT_TRUE(strict.Up());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(strict.RankedMedals(ana, &by), 8);
        EXPECT_EQ(by, "primary");
    }
    EXPECT_EQ(strict.Lagging("replica"), 0);

    // Replaying again, the replica catches up and serves both.
    pair.ResumeReplay();
    EXPECT_TRUE(Eventually(30, [&] { return loose.RankedMedals(ana) == 8; }));
    EXPECT_TRUE(
        Eventually(30, [&] { return strict.RankedMedals(ana, &by) == 8 && by == "replica"; }));

    // The bound holds from each write's acknowledgement: once it has passed, a ranking holds the
    // write whoever answers it (the replica paused again cannot show it is fresh any more).
    pair.PauseReplay();
    strict.Score(ana, "200");  // 10 medals
    const auto acknowledged = Clock::now();
    std::this_thread::sleep_until(acknowledged + std::chrono::milliseconds(250));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(strict.RankedMedals(ana), 10);
    pair.ResumeReplay();
}

TEST(ReplicaReads, AReplicaThatGoesAwayOrIsNotThereYetLeavesTheReadsToThePrimary) {
    ReplicaPair pair;
    if (!pair.Skip().empty()) GTEST_SKIP() << pair.Skip();
    ASSERT_TRUE(pair.Ready());
    Service service(pair, pair.Replica(), 600000);
    ASSERT_TRUE(service.Up());
    const int ana = service.NewPlayer("Ana");
    service.Score(ana, "500");
    std::string by;
    ASSERT_TRUE(
        Eventually(30, [&] { return service.RankedMedals(ana, &by) == 5 && by == "replica"; }));

    // The replica crashes: the rankings go on, from the primary, with the writes made since.
    ASSERT_EQ(pair.Script("stop-replica"), 0);
    service.Score(ana, "300");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(service.RankedMedals(ana, &by), 8);
        EXPECT_EQ(by, "primary");
    }
    // A server started while no replica answers starts, says so, and reads on the primary.
    Service early(pair, pair.Replica(), 600000);
    ASSERT_TRUE(early.Up());
    EXPECT_NE(early.Output().find("no replica answers yet"), std::string::npos) << early.Output();
    EXPECT_EQ(early.RankedMedals(ana, &by), 8);
    EXPECT_EQ(by, "primary");

    // Back again, the replica is found by both without a restart and serves them.
    ASSERT_EQ(pair.Script("start-replica"), 0);
    EXPECT_TRUE(
        Eventually(30, [&] { return service.RankedMedals(ana, &by) == 8 && by == "replica"; }));
    EXPECT_TRUE(
        Eventually(30, [&] { return early.RankedMedals(ana, &by) == 8 && by == "replica"; }));
}

}  // namespace
}  // namespace server_test
