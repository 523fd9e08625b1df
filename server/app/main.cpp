// arbolada-server: the backend web service of Arbolada (the user and clan services).
// Opens and migrates the database, serves until SIGTERM/SIGINT, then stops gracefully.

#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>

#include "server/api/service_api.h"
#include "server/app/server_options.h"
#include "server/storage/sqlite/sqlite_backup.h"
#include "server/store/schema.h"

namespace {

// Thousands of keep-alive connections need as many descriptors as the system allows us.
// Returns the limit in force afterwards.
uint64_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(limit.rlim_cur);
}

// arbolada-server backup --db sqlite:PATH --to FILE: a consistent copy of a live database.
int Backup(const std::vector<std::string>& args) {
    std::string db, to;
    for (size_t i = 1; i < args.size(); ++i) {
        if ((args[i] == "--db" || args[i] == "--to") && i + 1 < args.size()) {
            std::string& target = args[i] == "--db" ? db : to;
            target = args[++i];
        } else {
            std::fprintf(stderr, "usage: arbolada-server backup --db sqlite:PATH --to FILE\n");
            return 2;
        }
    }
    if (db.empty() || to.empty()) {
        std::fprintf(stderr, "usage: arbolada-server backup --db sqlite:PATH --to FILE\n");
        return 2;
    }
    if (!db.starts_with("sqlite:")) {
        std::fprintf(stderr,
                     "arbolada-server backup: copies SQLite databases; back up PostgreSQL with "
                     "pg_dump (README, \"Backups and restore\")\n");
        return 2;
    }
    if (auto failed = server::BackupSqlite(db.substr(7), to)) {
        std::fprintf(stderr, "arbolada-server backup: %s\n", failed->c_str());
        return 1;
    }
    std::printf("arbolada-server backup: %s copied to %s\n", db.c_str(), to.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "backup") return Backup(args);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(server::ServerUsage().c_str(), stdout);
            return 0;
        }
    }
    server::ServerOptions options;
    if (std::string error = server::ParseServerOptions(args, options); !error.empty()) {
        // One line (a refused setting names its key, value and range); --help has the rest.
        std::fprintf(stderr, "arbolada-server: %s (--help lists the arguments)\n", error.c_str());
        return 2;
    }
    server::DatabaseSettings databaseSettings;
    databaseSettings.readConnections = options.http.workerThreads;
    databaseSettings.writeConnections = options.http.workerThreads;
    databaseSettings.statementTimeout = options.database.statementTimeout;
    databaseSettings.probeTimeout = options.database.healthTimeout;
    uint64_t descriptors = RaiseDescriptorLimit();
    if (options.http.maxConnections == 0) {
        options.http.maxConnections = server::DefaultMaxConnections(
            descriptors, databaseSettings.readConnections + databaseSettings.writeConnections + 1);
    }
    options.http.lanes =
        server::ServiceLanes({options.http.workerThreads, options.database.queueLimit,
                              options.database.statementTimeout, options.database.healthTimeout});
    signal(SIGPIPE, SIG_IGN);  // a peer gone mid-write is an error value, not an exit
    // A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG instead of killing the
    // process: SQLite reports it, the request gets the service's error and the server goes on.
    signal(SIGXFSZ, SIG_IGN);
    // Every line reaches the log at once, also when the output is a pipe (journald, a test).
    spdlog::flush_on(spdlog::level::info);

    std::string error;
    auto database = server::Database::Open(options.databaseUrl, databaseSettings, error);
    if (!database) {
        spdlog::error("{}", error);
        return 1;
    }
    std::vector<std::string> notes;
    if (auto migrated = database->Migrate(server::ArboladaMigrations(), &notes)) {
        spdlog::error("{}", *migrated);
        return 1;
    }
    for (const std::string& note : notes)
        spdlog::warn("migration: {}", note);
    server::ArboladaStore store(*database, options.rules);
    server::Router router;
    server::AddServiceRoutes(router, store, [](const std::string& operation, const std::string& e) {
        spdlog::error("{}: storage failure: {}", operation, e);
    });

    options.http.handleSignals = true;
    if (options.accessLog) {
        options.http.accessLog = [](const server::AccessLogEntry& entry) {
            spdlog::info("{} {} {} {:.2f} ms", entry.method, entry.route, entry.status,
                         entry.milliseconds);
        };
    }
    server::HttpServer http(options.http, std::move(router));
    if (auto failed = http.Start()) {
        spdlog::error("{}", *failed);
        return 1;
    }
    // Tests and scripts wait for this line to learn the port (useful with port 0).
    std::printf("arbolada-server: listening on %s://%s:%u\n", options.plainHttp ? "http" : "https",
                options.http.address.c_str(), static_cast<unsigned>(http.Port()));
    std::fflush(stdout);
    http.Run();
    spdlog::info("arbolada-server: stopped");
    return 0;
}
