// The friends tab at a million players: the real arbolada-server (plain HTTP on loopback) on a
// SQLite file of 1,000,000 players, the player and ten friends whose accounts came last (ids
// 999,990 to 1,000,000, far past the list of all players' first `users_limit`), the visit as the
// game makes it: the social network's ranking handed to the tab, then frames until the medals
// are in. Figures per visit: the bytes downloaded from the service (heads and bodies as they came
// over the wire) and how many of the eleven got their service record (and so their medals).
//   /0  a service that gives sessions (auth=required, the default): the friends' records, asked
//       for by their social-network ids, gzipped when large;
//   /1  a service without sessions (auth=open), asked as the protocol asks: the list of all
//       players (its first 10,000), gzipped (before gzip a visit downloaded it as it is, about
//       2.1 MB of these players' records).
// The seeding takes about half a minute; the database goes when the program ends.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/server/bench_seed.h"
#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/app/task_runner.h"
#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/net/http_client.h"
#include "engine/platform/package_loader.h"
#include "engine/settings/settings.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/social/social_controller.h"

namespace {

constexpr int PLAYERS = 1000000;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The folder of the seeded database, made once for the program (and removed at its end).
const std::filesystem::path& Seeded() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path made = std::filesystem::temp_directory_path() /
                                     ("arbolada-friends-million-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        ENGINE_ASSERT(
            server_bench::SeedDatabase("sqlite:" + (made / "million.db").string(), PLAYERS, 1000),
            "the benchmark's database could not be seeded");
        return made;
    }();
    static const int removeAtExit = std::atexit([] { std::filesystem::remove_all(dir); });
    (void)removeAtExit;
    return dir;
}

// arbolada-server on the seeded database with SETTINGS (each a --set), until destroyed.
class Server {
public:
    explicit Server(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {ARBOLADA_SERVER_PATH,
                                         "--db",
                                         "sqlite:" + (Seeded() / "million.db").string(),
                                         "--listen",
                                         "127.0.0.1:0",
                                         "--plain",
                                         "--set",
                                         "access_log=off"};
        for (const std::string& s : settings)
            args.insert(args.end(), {"--set", s});
        int out[2];
        ENGINE_ASSERT(pipe(out) == 0, "no pipe for the server's output");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // its first lines, up to the one that names the port
        std::string seen;
        const std::string marker = "listening on http://127.0.0.1:";
        char buffer[256];
        ssize_t n;
        while (seen.find('\n', seen.find(marker)) == std::string::npos &&
               (n = read(out[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, static_cast<size_t>(n));
        const size_t at = seen.find(marker);
        ENGINE_ASSERT(at != std::string::npos, "the benchmark's server did not start");
        port_ = std::atoi(seen.c_str() + at + marker.size());
        outFd_ = out[0];
    }
    ~Server() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        close(outFd_);
    }
    std::string BaseUrl() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/VIVERERIDADIREDIVE/Services/";
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int outFd_ = -1;
};

void BM_FriendsVisitAtAMillionPlayers(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    Seeded();
    Server server(mode == 0 ? std::vector<std::string>{}
                            : std::vector<std::string>{"auth=open", "users_limit=10000"});
    engine::PackageLoader::Reset();
    engine::Settings settings;
    ENGINE_ASSERT(settings.Set("service.url=" + server.BaseUrl()), "a setting was refused");
    ENGINE_ASSERT(settings.Set("social.graph_url=http://127.0.0.1:9/"), "a setting was refused");
    ENGINE_ASSERT(settings.Set("leaderboard.users_keep=0"), "a setting was refused");
    const std::string dataDir = (Seeded() / ("game" + std::to_string(mode))).string();
    game::WebService::Configure(settings);
    game::SocialController::Configure(settings, dataDir);
    game::TabAmigosController::Configure(settings);

    engine::SdlAppHost::Config config;
    config.headless = true;
    config.fast = true;
    engine::SdlAppHost host(config);
    ENGINE_ASSERT(host.Open(), "the benchmark's game could not start");
    engine::Log::SetConsoleEnabled(false);
    game::SceneSettings scene;
    scene.dataDir = dataDir;
    game::RegisterGameScenes(host.GetRuntime(), scene);
    host.GetRuntime().LoadScene("first");
    host.StepFrame();
    {
        engine::ParsedScript s = engine::ParseScript(
            "wait-until-shown mainMenu 15\nframes 90\nclick ClickToLeaderboards\nframes 2\n");
        engine::ScriptDriver driver(host,
                                    [](const std::string& m) { std::fputs(m.c_str(), stderr); });
        driver.Run(s.value);
    }
    // the player logs in (the last account of all); a service that gives sessions gives one
    const std::string last = std::to_string(PLAYERS);
    bool loggedIn = false;
    ENGINE_ASSERT(engine::RunTaskToEnd(game::WebService::Login(
                      "Jugador " + last, "Bench", "j" + last + "@bench.example",
                      [&](std::optional<game::User> u, auto) { loggedIn = u.has_value(); })),
                  "the log-in did not end");
    if (!loggedIn) {
        state.SkipWithError("the log-in failed");
        return;
    }
    // the social network's ranking: the player and ten friends, the last accounts of all
    std::vector<game::User> friends;
    for (int id = PLAYERS; id > PLAYERS - 11; --id)
        friends.emplace_back("Amigo " + std::to_string(id), "fb" + std::to_string(id),
                             static_cast<std::int64_t>(id % 1000));
    auto* tab = host.GetRuntime().Find("tabAmigos")->GetComponent<game::TabAmigosController>();
    engine::HttpClient& client = engine::HttpClient::Shared();
    std::uint64_t bytes = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto kept = tab->usuarios;
        const std::uint64_t before = client.BytesReceived();
        const double start = ThreadCpuSeconds();
        tab->MostrarAmigos(friends);
        for (int i = 0; i < 600 && tab->usuarios == kept; ++i)
            host.StepFrame();
        state.SetIterationTime(ThreadCpuSeconds() - start);
        bytes = client.BytesReceived() - before;
        found = static_cast<std::size_t>(
            std::count_if(friends.begin(), friends.end(), [&](const game::User& f) {
                return std::any_of(
                    tab->usuarios->begin(), tab->usuarios->end(),
                    [&](const game::User& u) { return u.userFacebookId == f.userFacebookId; });
            }));
    }
    state.counters["bytes_per_visit"] = static_cast<double>(bytes);
    state.counters["friends_with_records"] = static_cast<double>(found);
    state.SetLabel(mode == 0 ? "friends' records (a service with sessions)"
                             : "list of all players, gzipped (a service without sessions)");
}
BENCHMARK(BM_FriendsVisitAtAMillionPlayers)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
