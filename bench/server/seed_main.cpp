// server-bench-seed --db URL --players N --clans M [--sessions S]: a benchmark database
// (bench_seed.h).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/server/bench_seed.h"

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::puts(
            "usage: server-bench-seed --db URL --players N --clans M [--sessions S]\n"
            "  fills the database URL with N players and M clans for the benchmarks; the first\n"
            "  S players get a session each, whose token is bench-ID");
        return 0;
    }
    std::string url;
    long long players = 100000, clans = 10000, sessions = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--db") {
            url = argv[i + 1];
        } else if (arg == "--players") {
            players = std::atoll(argv[i + 1]);
        } else if (arg == "--clans") {
            clans = std::atoll(argv[i + 1]);
        } else if (arg == "--sessions") {
            sessions = std::atoll(argv[i + 1]);
        }
    }
    if (url.empty() || players <= 0 || clans < 0 || sessions < 0) {
        std::fputs("usage: server-bench-seed --db URL --players N --clans M [--sessions S]\n",
                   stderr);
        return 2;
    }
    engine::Result<void> seeded = server_bench::SeedDatabase(url, players, clans, sessions);
    if (!seeded) {
        std::fprintf(stderr, "server-bench-seed: %s\n", seeded.error.c_str());
        return 1;
    }
    return 0;
}
