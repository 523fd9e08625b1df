// Frame cost of the runtime: per-frame components, sleeping tasks, scheduled calls by name.
// Prints figures; the targets are read by people, not asserted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

using namespace engine;

// Every allocation of the program is counted, so each benchmark can print how many a frame makes
// once its scene runs (the aim is none).
namespace {
std::size_t allocations = 0;
}  // namespace

// GCC pairs the free() below with the new-expressions it inlines and warns; the pair is ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Runs the measured frames and prints the allocations per frame beside the timings.
template <class Frame>
void MeasureFrames(benchmark::State& state, Frame frame) {
    const std::size_t before = allocations;
    for (auto _ : state)
        frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations());
}

struct Counter : Component {
    int n = 0;
    void Update() override { ++n; }
};

struct Sleeper : Component {
    Task Sleep() { co_await Wait(1e6f); }
};

// A name past the short-string buffer, as the game's own calls often are.
constexpr const char* LONG_NAME = "GetUserDataPeriodically";

struct Caller : Component {
    Caller() {
        RegisterCall("Tick", [] {});
        RegisterCall(LONG_NAME, [] {});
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
    MeasureFrames(state, [&] { rt.Step(); });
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
    MeasureFrames(state, [&] { rt.Step(); });
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FramesWithSleepingTasks)->Arg(10000);

struct Ticker : Component {
    int ticks = 0;
    Task EveryFrame() {
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    }
    Task Often() {
        const Wait tick(0.05f);
        for (;;) {
            co_await tick;
            ++ticks;
        }
    }
};

// Tasks that wake: every frame, or every 50 ms of game time (a quarter of them each frame).
void FramesWithWakingTasks(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Runtime rt;
    rt.RegisterScene("b", [](Scene&) {});
    rt.LoadScene("b");
    auto& host = rt.ActiveScene().CreateObject("host").AddComponent<Ticker>();
    for (int i = 0; i < state.range(0); ++i)
        host.StartTask(i % 2 ? host.EveryFrame() : host.Often());
    for (int i = 0; i < 10; ++i)
        rt.Step();
    MeasureFrames(state, [&] { rt.Step(); });
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FramesWithWakingTasks)->Arg(1000);

// Calls repeating every frame on `range` components, under a short name (0) or a long one (1).
void FramesWithRepeatingCalls(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    Runtime rt;
    const char* name = state.range(1) ? LONG_NAME : "Tick";
    rt.RegisterScene("b", [&](Scene& s) {
        for (int i = 0; i < state.range(0); ++i)
            s.CreateObject("c").AddComponent<Caller>().InvokeRepeating(name, 0.0f, 0.01f);
    });
    rt.LoadScene("b");
    rt.Step();
    MeasureFrames(state, [&] { rt.Step(); });
}
BENCHMARK(FramesWithRepeatingCalls)->Args({1000, 0})->Args({1000, 1});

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
