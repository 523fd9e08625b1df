// The whole service client per operation against a loopback server: the timed task, the
// request, libcurl, the frame loop that awaits it and the decoding of a wrapped user record,
// sequential and with 1,000 operations in flight at once. As in the transfer benchmark,
// "client CPU us/op" is the calling thread's CPU time only; the server runs on its own threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/net/client_cost.h"
#include "engine/app/task_runner.h"
#include "engine/core/runtime.h"
#include "engine/settings/settings.h"
#include "game/service/client/web_service.h"
#include "tests/unit/engine_net/loopback_server.h"

namespace {

using game::WebService;

constexpr int OPERATIONS = 1000;
const std::string LOGIN_REPLY =
    R"({"loginResult":"{\"userId\":7,\"userFacebookId\":\"1020304050\",\"userNombre\":\"Ana\",)"
    R"(\"userApellido\":\"Pérez\",\"userCorreo\":\"ana@example.com\",\"userFechaN\":\"01/02/2000\",)"
    R"(\"userLocation\":\"Lima\",\"userPuntaje\":1200,\"userClanId\":9}"})";

struct Fixture {
    Fixture() {
        server.ReplyToAll({200, LOGIN_REPLY});
        engine::Settings settings;
        (void)settings.Set("service.url=" + server.BaseUrl() + "VIVERERIDADIREDIVE/Services/");
        WebService::Configure(settings);
        runtime.RegisterScene("bench", [](engine::Scene&) {});
        runtime.LoadScene("bench");
    }
    ~Fixture() { WebService::Configure(engine::Settings()); }

    engine::Task Login(long& failures) {
        return WebService::Login("Ana", "Pérez", "ana@example.com",
                                 [&failures](std::optional<game::User> user, auto error) {
                                     failures += !user || error;
                                 });
    }

    testing_support::LoopbackServer server;
    engine::Runtime runtime;
};

void BM_SequentialLogins(benchmark::State& state) {
    Fixture fixture;
    double cpu = 0;
    long failures = 0;
    for (auto _ : state) {
        const double start = net_bench::ThreadCpuSeconds();
        for (int i = 0; i < OPERATIONS; ++i)
            engine::RunTaskToEnd(fixture.Login(failures));
        cpu += net_bench::ThreadCpuSeconds() - start;
    }
    net_bench::ReportClientCost(state, "op", OPERATIONS, cpu, failures);
}

void BM_ConcurrentLogins(benchmark::State& state) {
    Fixture fixture;
    double cpu = 0;
    long failures = 0;
    for (auto _ : state) {
        const double start = net_bench::ThreadCpuSeconds();
        std::vector<engine::Task> tasks;
        tasks.reserve(OPERATIONS);
        for (int i = 0; i < OPERATIONS; ++i)
            tasks.push_back(fixture.Login(failures));
        engine::RunTasksToEnd(std::move(tasks));
        cpu += net_bench::ThreadCpuSeconds() - start;
    }
    net_bench::ReportClientCost(state, "op", OPERATIONS, cpu, failures);
}

BENCHMARK(BM_SequentialLogins)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConcurrentLogins)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
