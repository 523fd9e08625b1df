// arbolada-server: the backend web service of Arbolada (the user and clan services).
// Opens and migrates the database, serves until SIGTERM/SIGINT, then stops gracefully.

#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "server/api/service_api.h"
#include "server/app/access_log.h"
#include "server/app/log_lines.h"
#include "server/app/metrics.h"
#include "server/app/server_options.h"
#include "server/storage/sqlite/sqlite_backup.h"
#include "server/store/schema.h"
#include "server/web/static_files.h"

namespace {

// Thousands of keep-alive connections need as many descriptors as the system allows us.
// Returns the limit in force afterwards.
uint64_t RaiseDescriptorLimit() {
    rlimit limit{};
    // If the limit cannot be read, the caller still needs a figure to size its connections by, so
    // 1024 is assumed.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    // A process may raise its own soft limit as far as the hard one without extra rights. The copy
    // is taken over only when setrlimit succeeds, so after a refusal the old soft limit is what
    // gets returned.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // An unlimited soft limit becomes the largest uint64_t; DefaultMaxConnections later cuts it
    // down to its own ceiling.
    return limit.rlim_cur == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(limit.rlim_cur);
}

// arbolada-server backup --db sqlite:PATH --to FILE: a consistent copy of a live database.
int Backup(const std::vector<std::string>& args) {
    std::string db, to;
    // Counting starts at 1 because args[0] is the word "backup" that led here.
    for (size_t i = 1; i < args.size(); ++i) {
        // An option standing last has no value to take, so it falls through to the usage text like
        // an unknown word does.
        if ((args[i] == "--db" || args[i] == "--to") && i + 1 < args.size()) {
            std::string& target = args[i] == "--db" ? db : to;
            target = args[++i];
        } else {
            std::fprintf(stderr, "usage: arbolada-server backup --db sqlite:PATH --to FILE\n");
            return 2;
        }
    }
    // An option left out and one given an empty value look the same here, and both end with exit
    // code 2, the code for misuse. Exit code 1 is kept for a copy that was tried and failed.
    if (db.empty() || to.empty()) {
        std::fprintf(stderr, "usage: arbolada-server backup --db sqlite:PATH --to FILE\n");
        return 2;
    }
    if (!db.starts_with("sqlite:")) {
        std::fprintf(stderr,
                     "arbolada-server backup: copies SQLite databases; back up PostgreSQL with "
                     "pg_dump (docs/operations.md, \"Backups and restore\")\n");
        return 2;
    }
    // substr(7) cuts off "sqlite:", so sqlite:data/a.db is copied from the path data/a.db.
    if (auto copied = server::BackupSqlite(db.substr(7), to); !copied) {
        std::fprintf(stderr, "arbolada-server backup: %s\n", copied.error.c_str());
        return 1;
    }
    std::printf("arbolada-server backup: %s copied to %s\n", db.c_str(), to.c_str());
    return 0;
}

constexpr const char* SESSIONS_USAGE =
    "usage: arbolada-server sessions revoke --user ID [--db URL] [--config FILE]\n";

// arbolada-server sessions revoke --user ID: ends every session of one player at once (a lost
// phone, a player who asks); their devices must log in again. The database comes from --db,
// else from the --config file's db, else the server's default.
int Sessions(const std::vector<std::string>& args) {
    std::string config, db;
    // 0 means that no --user was given and -1 that its value was refused; the single test for user
    // <= 0 after the loop catches both.
    int64_t user = 0;
    if (args.size() < 2 || args[1] != "revoke") {
        std::fputs(SESSIONS_USAGE, stderr);
        return 2;
    }
    for (size_t i = 2; i < args.size(); ++i) {
        // Each option takes a value, so one standing last is refused before args[i + 1] is read.
        // The ++i at the end of the body steps over that value.
        if (i + 1 >= args.size()) {
            std::fputs(SESSIONS_USAGE, stderr);
            return 2;
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--db") {
            db = value;
        } else if (args[i] == "--config" || args[i] == "--settings") {
            config = value;
        } else if (args[i] == "--user") {
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), user);
            // from_chars stops at the first character that is not part of the number, so "12x"
            // leaves end short of the text's end and is refused. A failed parse leaves user as it
            // was, so without the -1 a line such as --user 5 --user abc would end the sessions of
            // player 5.
            if (ec != std::errc{} || end != value.data() + value.size() || user <= 0) user = -1;
        } else {
            std::fputs(SESSIONS_USAGE, stderr);
            return 2;
        }
        ++i;
    }
    if (user <= 0) {
        std::fprintf(stderr, "arbolada-server sessions: --user needs a player's id\n%s",
                     SESSIONS_USAGE);
        return 2;
    }
    // A --db on the command line settles the matter: a --config given beside it is not even read.
    if (db.empty()) {
        // ParseServerOptions refuses a setup with neither a certificate and key nor plain HTTP.
        // This command opens no listener, so --plain is passed to get past that check, and it also
        // overrides plain = off in the file.
        std::vector<std::string> read = {"--plain"};
        if (!config.empty()) read.insert(read.end(), {"--config", config});
        engine::Result<server::ServerOptions> options = server::ParseServerOptions(read);
        if (!options) {
            std::fprintf(stderr, "arbolada-server sessions: %s\n", options.error.c_str());
            return 2;
        }
        db = options.value.databaseUrl;
    }
    auto opened = server::Database::Open(db, 1);
    if (!opened) {
        std::fprintf(stderr, "arbolada-server sessions: %s\n", opened.error.c_str());
        return 1;
    }
    // The rules do not matter for ending sessions.
    server::ArboladaStore store(*opened.value, server::StoreRules{});
    engine::Result<int64_t> ended = store.EndSessions(user);
    if (!ended) {
        std::fprintf(stderr, "arbolada-server sessions: %s\n", ended.error.c_str());
        return 1;
    }
    // int64_t is not long long on every platform, so both numbers are cast to match %lld.
    std::printf("arbolada-server sessions: %lld session(s) of player %lld ended\n",
                static_cast<long long>(ended.value), static_cast<long long>(user));
    return 0;
}

// The metrics' own listener: plain HTTP, GET /metrics, and GET /health for a balancer on a
// listener players cannot reach; one I/O thread, and a worker lane each.
std::unique_ptr<server::HttpServer> MetricsServer(const server::ServerOptions& options,
                                                  const server::Metrics& metrics,
                                                  server::ArboladaStore& store) {
    // These numbers are positions in settings.lanes below; a change of order there must be made
    // here too.
    enum : size_t { METRICS_LANE = 0, HEALTH_LANE = 1 };
    server::Router router;
    // The handler keeps a reference to metrics and builds the page anew for each request, so the
    // Metrics object must outlive the server returned here.
    router.Add("GET", "/metrics", [&metrics](const server::HttpRequest&) {
        return server::HttpResponse{200, metrics.Text(),
                                    "text/plain; version=0.0.4; charset=utf-8"};
    });
    server::AddHealthRoute(router, store, HEALTH_LANE, options.database.healthTimeout);
    server::HttpServerSettings settings;
    settings.address = options.metricsAddress;
    settings.port = options.metricsPort;
    settings.ioThreads = 1;
    // The first entry belongs to METRICS_LANE and the second to HEALTH_LANE. With a lane of its
    // own, a health check does not queue behind requests for the metrics page.
    settings.lanes = {{1, 64, {}}, {2, 16, options.database.healthTimeout}};
    settings.maxConnections = 64;
    // The server is only built here; main starts it, runs it on a thread and stops it.
    return std::make_unique<server::HttpServer>(settings, std::move(router));
}

}  // namespace

// Handlers, hooks and metric sources below hold references to locals of this function. Those
// locals are therefore declared before the servers that use them, and so are destroyed after them;
// keep that order when adding one.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The two commands are recognised only as the first word. Anywhere else they reach
    // ParseServerOptions, which refuses them as unknown arguments.
    if (!args.empty() && args[0] == "backup") return Backup(args);
    if (!args.empty() && args[0] == "sessions") return Sessions(args);
    // Help is looked for before anything is parsed, so it is printed even when other arguments are
    // wrong or incomplete.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(server::ServerUsage().c_str(), stdout);
            return 0;
        }
    }
    engine::Result<server::ServerOptions> parsed = server::ParseServerOptions(args);
    if (!parsed) {
        // One line (a refused setting names its key, value and range); --help has the rest.
        std::fprintf(stderr, "arbolada-server: %s (--help lists the arguments)\n",
                     parsed.error.c_str());
        return 2;
    }
    // A reference, not a copy: the defaults worked out below are written back into the parsed
    // options, and the lambdas further down read them from there.
    server::ServerOptions& options = parsed.value;
    // Every line reaches the log at once, also when the output is a pipe (journald, a test).
    spdlog::flush_on(spdlog::level::info);
    // The format is chosen before the first warning is logged just below.
    if (options.accessLogFormat == server::ServerOptions::LogFormat::JSON) server::UseJsonLines();
    for (const std::string& warning : options.warnings)
        spdlog::warn("{}", warning);
    // This has to come before the database settings, which read the worker and write thread counts
    // that it fills in.
    server::ApplyThreadDefaults(options, server::MachineCores());
    server::DatabaseSettings databaseSettings;
    // The pools are sized by the same thread counts that ServiceLanes gets below, so connections
    // and threads grow together when db_threads is raised.
    databaseSettings.readConnections = options.http.workerThreads;
    databaseSettings.writeConnections = options.writeThreads;
    databaseSettings.statementTimeout = options.database.statementTimeout;
    databaseSettings.probeTimeout = options.database.healthTimeout;
    databaseSettings.onNote = [](const std::string& note) { spdlog::warn("database: {}", note); };
    databaseSettings.replicaUrl = options.database.readUrl;
    databaseSettings.replicaConnections = options.http.workerThreads;
    databaseSettings.replicaMaxLag = options.database.readMaxLag;
    // Raised before the default below is worked out, since that default is a share of the limit in
    // force.
    uint64_t descriptors = RaiseDescriptorLimit();
    // 0 stands for "work it out". Any other number is used as given and is not compared with the
    // descriptor limit.
    if (options.http.maxConnections == 0) {
        // The reads', the writes' and the probe's connections, and with replicas theirs and the
        // one that reads the primary's position.
        const int replicaConnections =
            options.database.readUrl.empty() ? 0 : databaseSettings.replicaConnections + 1;
        // With 4 workers, 1 write thread and no replicas this passes 4 + 1 + 1 + 0 = 6 database
        // connections. Replicas would add 4 + 1, making 11.
        options.http.maxConnections = server::DefaultMaxConnections(
            descriptors,
            databaseSettings.readConnections + databaseSettings.writeConnections + 1 +
                replicaConnections,
            options.http.ioThreads);
    }
    // This share is taken from maxConnections, so it must follow the block above, which replaces a
    // 0 there.
    if (options.http.maxConnectionsPerAddress == 0) {
        options.http.maxConnectionsPerAddress =
            server::DefaultMaxConnectionsPerAddress(options.http.maxConnections);
    }
    options.http.lanes =
        server::ServiceLanes({options.http.workerThreads, options.writeThreads,
                              options.database.queueLimit, options.database.statementTimeout,
                              options.database.healthTimeout, options.auth.social.timeout});
    signal(SIGPIPE, SIG_IGN);  // a peer gone mid-write is an error value, not an exit
    // A hang-up before the server runs (while migrating) must not end it either.
    signal(SIGHUP, SIG_IGN);
    // A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG instead of killing the
    // process: SQLite reports it, the request gets the service's error and the server goes on.
    signal(SIGXFSZ, SIG_IGN);

    auto opened = server::Database::Open(options.databaseUrl, databaseSettings);
    if (!opened) {
        spdlog::error("{}", opened.error);
        return 1;
    }
    std::unique_ptr<server::Database> database = std::move(opened.value);
    if (server::Database::Usage usage = database->CurrentUsage();
        usage.replicas && usage.replicaConnections == 0) {
        spdlog::warn(
            "db_read: no replica answers yet; the reads that may lag go to the primary until "
            "one does");
    }
    std::vector<std::string> notes;
    // Migration runs before the store is made and before a listener starts, so no request meets
    // the old schema. The notes are logged only when it succeeds; a failure logs its error and
    // ends the start.
    if (auto migrated = database->Migrate(server::ArboladaMigrations(), &notes); !migrated) {
        spdlog::error("{}", migrated.error);
        return 1;
    }
    for (const std::string& note : notes)
        spdlog::warn("migration: {}", note);
    server::ArboladaStore store(*database, options.rules);
    server::Router router;
    server::Metrics metrics;
    server::ServiceCounters counters;
    // The failure callback counts and logs, in that order, whether or not the metrics listener is
    // on; the count costs one atomic addition.
    server::AddServiceRoutes(
        router, store,
        [&metrics](const std::string& operation, const std::string& e) {
            metrics.CountStorageError();
            spdlog::error("{}: storage failure: {}", operation, e);
        },
        &counters, options.auth, options.database.healthTimeout);
    if (!options.webDir.empty()) {
        // With an error_code, is_directory returns false instead of throwing, so a missing path
        // and an unreadable one end in the same message.
        std::error_code missing;
        if (!std::filesystem::is_directory(options.webDir, missing)) {
            spdlog::error("--web {}: not a folder", options.webDir);
            return 1;
        }
        // The fallback handler captures this pointer by value, which keeps the files alive after
        // this block has ended.
        auto files = std::make_shared<const server::StaticFiles>(
            options.webDir, options.webSocialUrl,
            options.plainHttp ? server::StaticFiles::Transport::PLAIN
                              : server::StaticFiles::Transport::TLS);
        router.SetFallback(
            [files](const server::HttpRequest& request) { return files->Serve(request); });
    }
    const bool metricsOn = !options.metricsAddress.empty();
    // Sources go into a plain vector without a lock, so they must all be added before the metrics
    // listener starts reading it. Both AddSource calls in this function do so.
    metrics.AddSource([&counters, &database](std::string& text) {
        text +=
            "# HELP arbolada_ranking_cache_total Global rankings answered from the reply cache "
            "(hit) or made anew (miss).\n"
            "# TYPE arbolada_ranking_cache_total counter\n";
        // Hits and misses are separate atomics read one after the other, so a request finishing in
        // between may show in one line and not in the other.
        for (auto [name, c] : {std::pair{"players", &counters.playersRanking},
                               std::pair{"clans", &counters.clansRanking},
                               std::pair{"all_users", &counters.allUsers}}) {
            text += "arbolada_ranking_cache_total{ranking=\"" + std::string(name) +
                    "\",outcome=\"hit\"} " + std::to_string(c->hits.load()) + "\n";
            text += "arbolada_ranking_cache_total{ranking=\"" + std::string(name) +
                    "\",outcome=\"miss\"} " + std::to_string(c->misses.load()) + "\n";
        }
        // The figures below all come from this one snapshot, rather than from a fresh call for
        // each line.
        server::Database::Usage usage = database->CurrentUsage();
        text +=
            "# HELP arbolada_db_connections Database connections of the reads' and the writes' "
            "pools, in use and idle.\n"
            "# TYPE arbolada_db_connections gauge\n";
        for (auto [pool, inUse, all] :
             {std::tuple{"reads", usage.readsInUse, usage.readConnections},
              std::tuple{"writes", usage.writesInUse, usage.writeConnections}}) {
            text += "arbolada_db_connections{pool=\"" + std::string(pool) +
                    "\",state=\"in_use\"} " + std::to_string(inUse) + "\n";
            // Idle is what remains of the pool: with 8 connections and 3 in use the page says 5.
            text += "arbolada_db_connections{pool=\"" + std::string(pool) + "\",state=\"idle\"} " +
                    std::to_string(all - inUse) + "\n";
        }
        // Without replicas these lines are left out altogether, while the lagging reads below are
        // printed in either case.
        if (usage.replicas) {
            text +=
                "# HELP arbolada_db_replica_connections Connections to the replicas of db_read, "
                "in use and idle (open ones only).\n"
                "# TYPE arbolada_db_replica_connections gauge\n"
                "arbolada_db_replica_connections{state=\"in_use\"} " +
                std::to_string(usage.replicaInUse) +
                "\n"
                "arbolada_db_replica_connections{state=\"idle\"} " +
                std::to_string(usage.replicaConnections - usage.replicaInUse) + "\n";
        }
        text +=
            "# HELP arbolada_db_lagging_reads_total Reads that may lag (rankings, a clan's "
            "members, all players), by who answered them: a replica of db_read, or the primary.\n"
            "# TYPE arbolada_db_lagging_reads_total counter\n"
            "arbolada_db_lagging_reads_total{answered_by=\"replica\"} " +
            std::to_string(usage.laggingOnReplica) +
            "\n"
            "arbolada_db_lagging_reads_total{answered_by=\"primary\"} " +
            std::to_string(usage.laggingOnPrimary) + "\n";
        text +=
            "# HELP arbolada_db_retries_total Transactions run again after a conflict.\n"
            "# TYPE arbolada_db_retries_total counter\n"
            "arbolada_db_retries_total " +
            std::to_string(usage.retries) + "\n";
    });

    options.http.handleSignals = true;
    // A stop past its drain time does not wait for a stalled database.
    options.http.onDrainDeadline = [&database] { database->Interrupt(); };
    // SIGHUP: a renewed certificate and key (their paths read again from the settings file)
    // for the connections that open from now on; no connection is dropped.
    server::HttpServer* live = nullptr;
    options.http.onHangup = [&live, &args, &options] {
        if (options.plainHttp) {
            spdlog::info("SIGHUP: plain HTTP, no certificate to reload");
            return;
        }
        // The whole command line is parsed again, with its settings file, so --cert and --key
        // still override the file. An error in any setting cancels the reload, even when the
        // certificate lines are right.
        const engine::Result<server::ServerOptions> reread = server::ParseServerOptions(args);
        if (!reread) {
            spdlog::error("SIGHUP: the settings are not read again: {}", reread.error);
            return;
        }
        const auto& files = reread.value.http;
        if (engine::Result<void> reloaded = live->ReloadCertificate(files.certFile, files.keyFile);
            !reloaded) {
            spdlog::error("SIGHUP: {}; the certificate in use stays", reloaded.error);
            return;
        }
        spdlog::info(
            "SIGHUP: certificate {} and key {} loaded for new connections (other settings take "
            "effect at the next start)",
            files.certFile, files.keyFile);
    };
    // The access log's lines go to standard output from a thread of their own, in batches; the
    // I/O threads only hand each request's entry over.
    std::optional<server::AccessLog> accessLog;
    if (options.accessLog) {
        accessLog.emplace(options.accessLogFormat == server::ServerOptions::LogFormat::JSON
                              ? server::AccessLog::Format::JSON
                              : server::AccessLog::Format::TEXT);
    }
    // The hook is also needed with the access log off, because the request counts and latencies of
    // /metrics come from the same entries.
    if (options.accessLog || metricsOn) {
        options.http.accessLog = [&accessLog, metricsOn,
                                  &metrics](const server::AccessLogEntry& entry) {
            if (metricsOn) metrics.Record(entry);
            // The optional itself is captured by reference, and it stays empty when the access log
            // is off.
            if (accessLog) accessLog->Add(entry);
        };
    }
    // The router is moved away here, so every route and the fallback must have been added by now.
    server::HttpServer http(options.http, std::move(router));
    live = &http;
    metrics.AddSource([&http](std::string& text) {
        text +=
            "# HELP arbolada_http_connections_open Connections open on the players' listener.\n"
            "# TYPE arbolada_http_connections_open gauge\n"
            "arbolada_http_connections_open " +
            std::to_string(http.OpenConnections()) + "\n";
        text +=
            "# HELP arbolada_http_refusals_total Requests and connections the players' listener "
            "refused itself, by cause.\n"
            "# TYPE arbolada_http_refusals_total counter\n";
        // Position i holds the count of the Refusal whose numeric value is i, which is why the
        // index can be cast back to find its name.
        const auto refusals = http.Refusals();
        for (size_t i = 0; i < refusals.size(); ++i) {
            text += std::string("arbolada_http_refusals_total{cause=\"") +
                    server::RefusalName(static_cast<server::Refusal>(i)) + "\"} " +
                    std::to_string(refusals[i]) + "\n";
        }
    });
    // Started before the ports are announced: with port 0 the number is not known until then. No
    // thread of this function is running yet, so a failure can simply return.
    if (engine::Result<void> started = http.Start(); !started) {
        spdlog::error("{}", started.error);
        return 1;
    }
    std::unique_ptr<server::HttpServer> metricsHttp;
    std::thread metricsThread;
    if (metricsOn) {
        metricsHttp = MetricsServer(options, metrics, store);
        if (engine::Result<void> started = metricsHttp->Start(); !started) {
            spdlog::error("metrics: {}", started.error);
            return 1;
        }
        server::Announce("arbolada-server: metrics on http://" +
                         server::AddressAndPort(options.metricsAddress, metricsHttp->Port()) +
                         "/metrics");
        // Run blocks, and this thread is needed for the players' server. The std::thread object
        // stays empty until the listener has started, so the early return above destroys no
        // joinable thread, which would end the process.
        metricsThread = std::thread([&metricsHttp] { metricsHttp->Run(); });
    }
    if (options.auth.mode == server::AuthMode::REQUIRED && options.auth.social.appToken.empty()) {
        spdlog::warn(
            "social.app_token is not set: no lookup by Facebook id gives a session (the social "
            "network's tokens cannot be checked as this game's); players log in by name and "
            "e-mail");
    }
    // Tests and scripts wait for this line to learn the port (useful with port 0).
    server::Announce(std::string("arbolada-server: listening on ") +
                     (options.plainHttp ? "http" : "https") + "://" +
                     server::AddressAndPort(options.http.address, http.Port()));
    // Blocks until the players' server has stopped; everything after it is shutdown.
    http.Run();
    if (metricsHttp) {
        // Stop makes Run return on the other thread, and only then can join finish. Metrics stay
        // reachable until the players' server is done.
        metricsHttp->Stop();
        metricsThread.join();
    }
    if (accessLog) accessLog->Stop();  // every request's line before the last message
    spdlog::info("arbolada-server: stopped");
    return 0;
}
