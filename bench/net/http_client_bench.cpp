// The HTTP client's own cost per request against a loopback server, sequential and with all
// requests in flight at once. "client CPU/req" is the CPU time of the calling thread only (the
// server answers on its own threads), i.e. what a request costs the game's main thread: building
// it, libcurl's work, pumping and reading the reply. "wall/req" includes the server.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/net/client_cost.h"
#include "engine/net/http_client.h"
#include "tests/unit/engine_net/loopback_server.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;

constexpr int REQUESTS = 1000;
const std::string REPLY =
    R"({"loginResult":"{\"userId\":7,\"userNombre\":\"Ana\",\"userPuntaje\":1200}"})";

// Pumps as the frame loop does until every transfer has ended.
void PumpUntil(HttpClient& client) {
    while (client.InFlight() > 0) {
        client.WaitForActivity(0.05);
        client.Pump();
    }
    client.Pump();  // runs the last OnDone hooks
}

void BM_SequentialRequests(benchmark::State& state) {
    testing_support::LoopbackServer server;
    server.ReplyToAll({200, REPLY});
    HttpClient client;
    const std::string url = server.BaseUrl() + "UsuarioServices.svc/login";
    double cpu = 0;
    long failures = 0;
    for (auto _ : state) {
        const double start = net_bench::ThreadCpuSeconds();
        for (int i = 0; i < REQUESTS; ++i) {
            std::vector<HttpRequest> one;
            one.push_back(HttpRequest::Post(url,
                                            R"({"nombre":"Ana","apellido":"Pe","correo":"a@b.c"})",
                                            "Content-Type", "application/json"));
            one.back().Send(client);
            PumpUntil(client);
            failures += one.back().Status() != 200;
        }
        cpu += net_bench::ThreadCpuSeconds() - start;
    }
    net_bench::ReportClientCost(state, "req", REQUESTS, cpu, failures);
}

void BM_ConcurrentRequests(benchmark::State& state) {
    testing_support::LoopbackServer server;
    server.ReplyToAll({200, REPLY});
    HttpClient client;
    const std::string url = server.BaseUrl() + "UsuarioServices.svc/GetUsuario/7";
    double cpu = 0;
    long failures = 0;
    for (auto _ : state) {
        const double start = net_bench::ThreadCpuSeconds();
        std::vector<HttpRequest> requests;
        requests.reserve(REQUESTS);
        for (int i = 0; i < REQUESTS; ++i)
            requests.push_back(HttpRequest::Get(url));
        for (HttpRequest& request : requests)
            request.Send(client);
        PumpUntil(client);
        for (const HttpRequest& request : requests)
            failures += request.Status() != 200;
        cpu += net_bench::ThreadCpuSeconds() - start;
    }
    net_bench::ReportClientCost(state, "req", REQUESTS, cpu, failures);
}

BENCHMARK(BM_SequentialRequests)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConcurrentRequests)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
