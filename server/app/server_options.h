#pragma once
// The command line of arbolada-server:
//
//   arbolada-server --db sqlite:PATH|postgresql://… --listen ADDR:PORT --cert FILE --key FILE
//                   [--threads N] [--plain] [--web DIR] [--config FILE] [--set KEY=VALUE …]
//
// --web DIR also serves the game's page (the browser build) from DIR, at /, beside the service
// (server/web/static_files.h).
//
// --config FILE (or --settings FILE, the game's name for it) reads the same settings from a
// file of `key = value` lines, through the game's reader (engine/settings/settings_file.h): db,
// listen, cert, key, threads, plain (on or off) and every --set key; the command line overrides
// the file wherever --config stands.
//
// --plain serves HTTP without TLS (behind a proxy that terminates TLS, or for benchmarks); the
// --set keys are listed in docs/server.md ("Settings") and in SETTING_KEYS below.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "server/api/service_api.h"
#include "server/http/http_server.h"
#include "server/store/arbolada_store.h"

namespace server {

// The database's side of the service: the time limits of its statements and of the health
// check, and the queues in front of its workers (db_threads stays in HttpServerSettings).
struct DatabaseLimits {
    std::chrono::milliseconds statementTimeout = DEFAULT_STATEMENT_TIMEOUT;
    std::chrono::milliseconds healthTimeout = DEFAULT_HEALTH_TIMEOUT;
    size_t queueLimit = DEFAULT_QUEUE_LIMIT;
    // db_read: the replicas that the reads that may lag (the rankings, a clan's members, the
    // list of all players) go to, "" for none; db_read_max_lag_ms: how far behind they may be.
    std::string readUrl;
    std::chrono::milliseconds readMaxLag{1000};
};

struct ServerOptions {
    std::string databaseUrl = "sqlite:arbolada-server.db";
    bool plainHttp = false;
    bool accessLog = true;
    enum class LogFormat { TEXT, JSON };
    LogFormat accessLogFormat = LogFormat::TEXT;  // access_log_format
    std::string configFile;                       // the --config file read, "" when none
    // What the operator should read at start (a key given twice in the settings file, auth=open
    // where others may reach it); the settings stand as given.
    std::vector<std::string> warnings;
    std::string webDir;        // --web: the page's folder, "" when none
    std::string webSocialUrl;  // web.social_url: the page's social network (its log-in), or ""
    // --threads and db_threads as given; 0 when not given (ApplyThreadDefaults then decides).
    int ioThreads = 0;
    int dbThreads = 0;
    // The writes' threads and connections (ApplyThreadDefaults sets them): db_threads, but one
    // on SQLite.
    int writeThreads = 0;
    // metrics_listen: GET /metrics on a listener of its own (plain HTTP), off when empty.
    std::string metricsAddress;
    uint16_t metricsPort = 0;
    HttpServerSettings http;
    StoreRules rules;
    DatabaseLimits database;
    AuthSettings auth;
};

// The connection limit when max_connections is not set: the descriptor limit less room for the
// database connections (up to three files each with SQLite), the I/O threads (four each: the
// listener's copy and the I/O context's epoll, wake-up and timer descriptors), the log and a
// margin.
size_t DefaultMaxConnections(uint64_t descriptorLimit, int databaseConnections, int ioThreads);
// The per-address cap when max_connections_per_address is not set: a sixteenth of the
// connections (at least 32, at most all of them), so that a few addresses cannot take every
// place, while many players behind one address (a carrier's NAT) still get one each.
size_t DefaultMaxConnectionsPerAddress(size_t maxConnections);

// The CPUs this process may run on (its affinity), at least 1.
int MachineCores();
// The I/O threads when --threads is not given: one per core (at most 256).
int DefaultIoThreads(int cores);
// db_threads when not given, for both engines. Each SQLite connection keeps a 16 MiB page cache;
// on PostgreSQL score reports at 64 clients measured no faster with 8, 16 or 32 threads than with
// 4 (bench/server/writes.sh), and fewer connections leave room for more processes under
// max_connections. SQLite writes one at a time whatever db_threads says: its writes get one
// thread and one connection (writers taking turns measured about a third slower than one writer,
// ENGINE=sqlite bench/server/writes.sh).
inline constexpr int DEFAULT_DB_THREADS = 4;
// rate_limit when not given: requests a second from one client address. The game sends a few
// a minute, a screen's visit a handful at once; a hundred a second leaves room for many players
// behind one address (a carrier's NAT) and still stops one client's flood. Behind a balancer,
// trusted_proxies makes it count the players, not the balancer.
inline constexpr int DEFAULT_RATE_LIMIT = 100;
// Applies the defaults above to what was not given (OPTIONS.http gets the numbers) and sets
// OPTIONS.writeThreads.
void ApplyThreadDefaults(ServerOptions& options, int cores);

// Every key --set accepts, for the usage text.
extern const std::vector<std::string> SETTING_KEYS;

// Parses ARGS (without the program name); fails with the reason when they are wrong.
engine::Result<ServerOptions> ParseServerOptions(const std::vector<std::string>& args);

// The usage text printed for --help and after an error.
std::string ServerUsage();

}  // namespace server
