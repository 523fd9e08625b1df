// Frame cost of the runtime: per-frame components, sleeping tasks, scheduled calls by name.
// Prints figures; the targets are read by people, not asserted.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

struct Counter : Component {
    int n = 0;
    void Update() override { ++n; }
};

struct Sleeper : Component {
    Task Sleep() { co_await Wait(1e6f); }
};

struct Caller : Component {
    Caller() {
        RegisterCall("Tick", [] {});
    }
};

void FramesWithPerFrameComponents(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Runtime rt;
    rt.RegisterScene("b", [&](Scene& s) {
        for (int i = 0; i < state.range(0); ++i)
            s.CreateObject("o").AddComponent<Counter>();
    });
    rt.LoadScene("b");
    rt.Step();
    for (auto _ : state)
        rt.Step();
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FramesWithPerFrameComponents)->Arg(1000);

void FramesWithSleepingTasks(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Runtime rt;
    rt.RegisterScene("b", [](Scene&) {});
    rt.LoadScene("b");
    auto& host = rt.ActiveScene().CreateObject("host").AddComponent<Sleeper>();
    for (int i = 0; i < state.range(0); ++i)
        host.StartTask(host.Sleep());
    rt.Step();
    for (auto _ : state)
        rt.Step();
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FramesWithSleepingTasks)->Arg(10000);

// Schedules one more call and cancels it by name while `range` others are pending.
void ScheduleAndCancelByName(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Runtime rt;
    rt.RegisterScene("b", [](Scene&) {});
    rt.LoadScene("b");
    Scene& s = rt.ActiveScene();
    for (int i = 0; i < state.range(0); ++i)
        s.CreateObject("c").AddComponent<Caller>().Invoke("Tick", 1000.0f + static_cast<float>(i));
    auto& probe = s.CreateObject("probe").AddComponent<Caller>();
    for (auto _ : state) {
        probe.Invoke("Tick", 500.0f);
        probe.CancelInvoke("Tick");
    }
}
BENCHMARK(ScheduleAndCancelByName)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
