// Benchmarks of arbolada-server's operations without the network, on SQLite files built once:
//  - actualizarPuntaje (its handler: body, rules, transaction, reply) for players in no clan
//    and for clan members (the trigger adds to the clan's sum), against a plain loop of the
//    same single-row UPDATE on the same file;
//  - the players' ranking at 100,000 and 1,000,000 players, and the clans' ranking (handlers
//    with the reply cache off, so every call reads the database).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "bench/server/bench_seed.h"
#include "game/service/protocol.h"
#include "server/api/service_api.h"
#include "server/store/schema.h"

namespace {

// Clans of ten: the first 50,000 players are members, the others in no clan.
constexpr int64_t CLANS = 5000;

// One seeded database file per size, with a store and the routes on it.
struct Fixture {
    std::string path;
    std::unique_ptr<server::Database> database;
    std::unique_ptr<server::ArboladaStore> store;
    server::Router router;
};

const std::string& TempDir() {
    // Never destroyed, so that the removal at exit can still read it.
    static const std::string* const DIR = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "arbolada-bench-XXXXXX").string();
        auto* made = new std::string(mkdtemp(pattern.data()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TempDir(), ignored);
        });
        return made;
    }();
    return *DIR;
}

Fixture& FixtureFor(int64_t players) {
    static std::map<int64_t, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[players];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->path = TempDir() + "/players-" + std::to_string(players) + ".db";
        if (!server_bench::SeedDatabase("sqlite:" + slot->path, players, CLANS)) std::abort();
        slot->database = server::Database::Open("sqlite:" + slot->path, 1).value;
        server::StoreRules rules;
        rules.rankingCacheMs = 0;
        slot->store = std::make_unique<server::ArboladaStore>(*slot->database, rules);
        // The handlers as clients without sessions call them: the figures are the operations'.
        server::AuthSettings open;
        open.mode = server::AuthMode::OPEN;
        server::AddServiceRoutes(slot->router, *slot->store, nullptr, nullptr, open);
    }
    return *slot;
}

server::HttpResponse Call(Fixture& fixture, const char* method, const std::string& path,
                          const std::string& body = "") {
    server::Router::Match match = fixture.router.Find(method, path);
    server::HttpRequest request{method, path, body, match.param};
    return (*match.handler)(request);
}

const std::string USERS = std::string(game::protocol::SERVICE_ROOT) +
                          std::string(game::protocol::ServicePath(game::protocol::USERS));
const std::string CLANS_PATH = std::string(game::protocol::SERVICE_ROOT) +
                               std::string(game::protocol::ServicePath(game::protocol::CLANS));

// Arg 0: players in no clan; 1: clan members. Every report must be granted (a refusal of an
// unknown player costs a fraction of a write and would flatter the figure).
void BM_ActualizarPuntaje(benchmark::State& state) {
    Fixture& fixture = FixtureFor(100000);
    const bool inClan = state.range(0) == 1;
    int64_t i = 0;
    for (auto _ : state) {
        int64_t index = i++ % 1000;
        int64_t id = inClan ? index * 10 + 2 : server_bench::ClanlessPlayer(CLANS, index);
        auto reply = Call(fixture, "POST", USERS + "actualizarPuntaje",
                          "{\"id\":\"" + std::to_string(id) + "\",\"puntaje\":\"1200\"}");
        if (reply.body.find("\\\"10\\\"") == std::string::npos) {
            state.SkipWithError(("not granted: " + reply.body).c_str());
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ActualizarPuntaje)->ArgName("in_clan")->Arg(0)->Arg(1)->UseRealTime();

// The floor: the same single-row update, prepared once, run in a loop on the same file with
// the same journal settings.
void BM_PlainUpdateLoop(benchmark::State& state) {
    Fixture& fixture = FixtureFor(100000);
    sqlite3* db = nullptr;
    sqlite3_open(fixture.path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE users SET puntaje = puntaje + $1 WHERE id = $2", -1, &update,
                       nullptr);
    int64_t i = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(update, 1, 10);
        sqlite3_bind_int64(update, 2, server_bench::ClanlessPlayer(CLANS, i++ % 1000));
        if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError("update failed");
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainUpdateLoop)->UseRealTime();

void BM_UsersRanking(benchmark::State& state) {
    Fixture& fixture = FixtureFor(state.range(0));
    for (auto _ : state) {
        auto reply = Call(fixture, "GET", USERS + "getRankingFromUser");
        benchmark::DoNotOptimize(reply.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UsersRanking)->Arg(100000)->Arg(1000000)->UseRealTime();

void BM_ClansRanking(benchmark::State& state) {
    Fixture& fixture = FixtureFor(100000);
    for (auto _ : state) {
        auto reply = Call(fixture, "GET", CLANS_PATH + "getRankingFromClans");
        benchmark::DoNotOptimize(reply.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClansRanking)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
