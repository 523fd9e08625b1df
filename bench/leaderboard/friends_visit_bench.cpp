// The friends tab's cost on the main thread per visit, with the service's list of all users at
// the server's default limit (10,000 users, about 2.4 MB) served by a loopback server: the
// ranking handed to the tab as the social network's answer, then frames until the medals are
// in. Figures (manual time = the main thread's CPU time of one visit):
//   /0  every visit downloads and decodes the list on the main thread (as before the list was
//       kept and large replies were decoded off it);
//   /1  every visit downloads the list, decoded on a worker thread (a first visit);
//   /2  the kept list serves the visit (a later visit within leaderboard.users_keep).
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/settings/settings.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/social/social_controller.h"
#include "tests/unit/engine_net/loopback_server.h"

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The list as the service sends it: a JSON text of the users under the operation's key.
std::string AllUsersReply(int count) {
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        users.push_back({{"userId", i + 1},
                         {"userFacebookId", std::to_string(100000 + i)},
                         {"userNombre", "Jugadora " + std::to_string(i)},
                         {"userApellido", "Apellido Ñandú"},
                         {"userCorreo", "jugadora" + std::to_string(i) + "@example.com"},
                         {"userFechaN", "01/02/2000"},
                         {"userLocation", "Santiago"},
                         {"userPuntaje", (i * 37) % 5000},
                         {"userClanId", i % 3 == 0 ? -1 : i / 10}});
    return nlohmann::json{{"GetAllUsuariosResult", users.dump()}}.dump();
}

std::vector<game::User> Friends(int count) {
    std::vector<game::User> users;
    for (int i = 0; i < count; ++i)
        users.emplace_back("Amigo " + std::to_string(i), std::to_string(100000 + i * 97),
                           static_cast<std::int64_t>(count - i) * 10);
    return users;
}

void BM_FriendsTabVisit(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    testing_support::LoopbackServer server;
    const std::string body = AllUsersReply(10000);
    server.ReplyToAll({200, body});
    engine::PackageLoader::Reset();
    engine::Settings settings;
    ENGINE_ASSERT(settings.Set("service.url=" + server.BaseUrl() + "VIVERERIDADIREDIVE/Services/"),
                  "a setting of the benchmark's was refused");
    ENGINE_ASSERT(settings.Set("social.graph_url=http://127.0.0.1:9/"),
                  "a setting of the benchmark's was refused");
    ENGINE_ASSERT(
        settings.Set(mode == 2 ? "leaderboard.users_keep=3600" : "leaderboard.users_keep=0"),
        "a setting of the benchmark's was refused");
    game::WebService::Configure(settings);
    game::SocialController::Configure(settings, "/tmp/arbolada-bench-friends");
    game::TabAmigosController::Configure(settings);
    game::WebService::offThreadBytes = mode == 0 ? body.size() + 1 : 64 * 1024;

    engine::SdlAppHost::Config config;
    config.headless = true;
    config.fast = true;
    engine::SdlAppHost host(config);
    ENGINE_ASSERT(host.Open(), "the benchmark's game could not start");
    engine::Log::SetConsoleEnabled(false);
    game::SceneSettings scene;
    scene.dataDir = "/tmp/arbolada-bench-friends";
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
    auto* tab = host.GetRuntime().Find("tabAmigos")->GetComponent<game::TabAmigosController>();
    const std::vector<game::User> friends = Friends(40);
    // a first visit fills the kept list (used by mode 2)
    tab->MostrarAmigos(friends);
    for (int i = 0; i < 5; ++i)
        host.StepFrame();
    if (tab->usuarios->size() != 10000u) state.SkipWithError("the users list did not arrive");

    const std::size_t before = server.Requests().size();
    for (auto _ : state) {
        const game::User* kept = tab->usuarios->data();
        const double start = ThreadCpuSeconds();
        tab->MostrarAmigos(friends);
        // until a downloaded list replaced the kept one (the fixed clock waits for the transfer
        // and the decoding), or a few frames when the kept list serves the visit
        for (int i = 0; i < 120 && (mode == 2 ? i < 5 : tab->usuarios->data() == kept); ++i)
            host.StepFrame();
        state.SetIterationTime(ThreadCpuSeconds() - start);
    }
    state.counters["requests_per_visit"] = static_cast<double>(server.Requests().size() - before) /
                                           static_cast<double>(state.iterations());
    state.counters["reply_MB"] = static_cast<double>(body.size()) / 1e6;
    game::WebService::offThreadBytes = 64 * 1024;
}
BENCHMARK(BM_FriendsTabVisit)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
