// bench/net/client_cost.h — how the network benchmarks measure the client's own cost.
//
// The loopback server answers on its own threads, so the CPU time of the calling thread is what
// a request costs the game's main thread: building it, libcurl's work, pumping, decoding.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>

namespace net_bench {

inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Prints "client CPU us/<unit>", the wall time per <unit> and the failures, for `perIteration`
// requests or operations in each iteration.
inline void ReportClientCost(benchmark::State& state, const char* unit, int perIteration,
                             double cpuSeconds, long failures) {
    const double count = static_cast<double>(state.iterations()) * perIteration;
    state.counters[std::string("client CPU us/") + unit] = cpuSeconds / count * 1e6;
    state.counters[std::string("wall/") + unit] =
        benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["failures"] = static_cast<double>(failures);
}

}  // namespace net_bench
