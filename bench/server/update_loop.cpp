// server-bench-update-loop --db sqlite:PATH --players N [--clients C] [--seconds S]: the floor
// for score reports on SQLite. C threads, each with a connection of its own set up as the
// server sets up its own (WAL, synchronous=NORMAL, the same busy time-out), run the plain
// single-row update of a random player in a loop for S seconds; prints the updates per second.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared by all the threads; each adds its own counts once, when its loop has ended.
struct Totals {
    std::atomic<long long> updates{0};
    std::atomic<long long> failures{0};
};

void Loop(const std::string& path, long long players, std::chrono::steady_clock::time_point end,
          unsigned seed, Totals& totals) {
    sqlite3* db = nullptr;
    // Without the create flag a wrong path is an error instead of a new empty database. NOMUTEX
    // drops SQLite's lock on the connection, which is allowed because only this thread uses it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "server-bench-update-loop: %s\n", sqlite3_errmsg(db));
        // Ends the whole process, not just this thread, so no figure is printed for fewer clients
        // than asked.
        std::exit(1);
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    // SQLite lets one connection write at a time: a client waits up to 5,000 ms for its turn, and
    // after that the step counts as failed.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE users SET puntaje = puntaje + 1 WHERE id = ?1", -1, &update,
                       nullptr);
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<long long> player(1, players);
    long long done = 0, failed = 0;
    while (std::chrono::steady_clock::now() < end) {
        sqlite3_bind_int64(update, 1, player(random));
        // With no BEGIN around it, each step is a transaction of its own. An id without a row also
        // ends in SQLITE_DONE, so the player count given should not exceed the players in the
        // database.
        if (sqlite3_step(update) == SQLITE_DONE) {
            ++done;
        } else {
            ++failed;
        }
        // The statement must be reset before the next bind, after a failure too.
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
    totals.updates += done;
    totals.failures += failed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::puts(
            "usage: server-bench-update-loop --db sqlite:PATH --players N [--clients C] "
            "[--seconds S]\n"
            "  runs the score report's single-row UPDATE in a plain loop, for comparison");
        return 0;
    }
    std::string url;
    long long players = 0, clients = 1;
    double seconds = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--db") {
            url = argv[i + 1];
        } else if (arg == "--players") {
            players = std::atoll(argv[i + 1]);
        } else if (arg == "--clients") {
            clients = std::atoll(argv[i + 1]);
        } else if (arg == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        }
    }
    const std::string scheme = "sqlite:";
    if (!url.starts_with(scheme) || players <= 0 || clients <= 0 || seconds <= 0) {
        std::fputs(
            "usage: server-bench-update-loop --db sqlite:PATH --players N [--clients C] "
            "[--seconds S]\n",
            stderr);
        return 2;
    }
    Totals totals;
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (long long i = 0; i < clients; ++i) {
        threads.emplace_back(Loop, url.substr(scheme.size()), players, end,
                             static_cast<unsigned>(i + 1), std::ref(totals));
    }
    for (auto& thread : threads)
        thread.join();
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.0f updates/s, %lld failed\n", static_cast<double>(totals.updates) / elapsed,
                totals.failures.load());
    return totals.failures > 0 ? 1 : 0;
}
