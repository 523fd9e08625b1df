// The friends ranking on the real leaderboard screen, headless: a ranking of N friends (as the
// social network's answer hands it to the tab) scrolled from the top to the bottom, one row's
// height per frame. Figures: the cost of one frame while scrolling, the rows alive at once and
// the row objects ever made (both should stay the same whatever N is).
//
// Every row that shows a new friend asks for the friend's picture; nothing listens at the
// social network's address here, so those requests fail at once and the rows keep the
// placeholder: the figure includes starting them, not the pictures' download.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/script.h"
#include "engine/app/script_driver.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/base/assert.h"
#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/package_loader.h"
#include "engine/settings/settings.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "game/leaderboard/tab_amigos_controller.h"
#include "game/scenes/startup_scenes.h"
#include "game/service/client/web_service.h"
#include "game/social/social_controller.h"

namespace {

void Play(engine::SdlAppHost& host, const char* script) {
    engine::ParsedScript s = engine::ParseScript(script);
    engine::ScriptDriver driver(host, [](const std::string& m) { std::fputs(m.c_str(), stderr); });
    driver.Run(s.value);
}

std::vector<game::User> Friends(int count) {
    std::vector<game::User> users;
    users.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        users.emplace_back("Amigo " + std::to_string(i), std::to_string(100000 + i),
                           static_cast<std::int64_t>(count - i) * 10);
    return users;
}

void BM_FriendsRankingScrolledTopToBottom(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::PackageLoader::Reset();
    // nothing listens on port 9: the pictures and the service's user list fail at once
    engine::Settings settings;
    ENGINE_ASSERT(settings.Set("social.graph_url=http://127.0.0.1:9/"),
                  "a setting of the benchmark's was refused");
    ENGINE_ASSERT(settings.Set("service.url=http://127.0.0.1:9/"),
                  "a setting of the benchmark's was refused");
    game::WebService::Configure(settings);
    game::SocialController::Configure(settings, "/tmp/arbolada-bench-leaderboard");
    engine::SdlAppHost::Config config;
    config.headless = true;
    config.fast = true;
    engine::SdlAppHost host(config);
    ENGINE_ASSERT(host.Open(), "the benchmark's game could not start");
    engine::Log::SetConsoleEnabled(false);
    game::SceneSettings scene;
    scene.dataDir = "/tmp/arbolada-bench-leaderboard";
    game::RegisterGameScenes(host.GetRuntime(), scene);
    host.GetRuntime().LoadScene("first");
    host.StepFrame();
    Play(host, "wait-until-shown mainMenu 15\nframes 90\nclick ClickToLeaderboards\nframes 2\n");

    engine::Runtime& runtime = host.GetRuntime();
    auto* tab = runtime.Find("tabAmigos")->GetComponent<game::TabAmigosController>();
    auto* list = runtime.Find("verticalScroll")->GetComponent<engine::RecyclingList>();
    auto* scroll = runtime.Find("verticalScroll")->GetComponent<engine::ScrollRect>();
    engine::GameObject* content = runtime.Find("verticalScroll/content");
    tab->MostrarAmigos(Friends(count));
    host.StepFrame();

    const float step = list->rowHeight + list->spacing;
    int maxLive = 0;
    for (auto _ : state) {
        if (scroll->ScrollableSize().y <= 0 || list->LastLiveRow() >= count - 1) {
            state.PauseTiming();
            scroll->SetVerticalNormalizedPosition(1.0f);
            host.StepFrame();
            state.ResumeTiming();
        }
        scroll->ScrollBy({0, step});
        host.StepFrame();
        maxLive = std::max(maxLive, list->LastLiveRow() - list->FirstLiveRow() + 1);
    }
    state.counters["rows"] = count;
    state.counters["live_rows_max"] = maxLive;
    state.counters["row_objects"] = content->ChildCount();
}
BENCHMARK(BM_FriendsRankingScrolledTopToBottom)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
