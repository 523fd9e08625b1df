#pragma once
// server_http: a small HTTP/1.1 server on Boost.Beast, plain or over TLS (OpenSSL).
//
// A few I/O threads run every connection as asynchronous reads and writes (keep-alive, thousands
// of connections without a thread each); the handlers of the Router run on a separate pool of
// worker threads, so a handler may block on a database without stalling the I/O. Limits on the
// header and body sizes, read time-outs and a per-address rate limit apply before any handler
// runs: a request must arrive whole in time, each address holds at most its share of the
// connections, and the read buffer (so a chunk's size line and the trailer) is bounded, so no
// client makes a connection hold more than its head and body limits. Stop() (or SIGTERM/SIGINT
// when asked to handle them) shuts down gracefully: no new connections, idle connections
// closed, requests in flight answered for at most drainTimeout; then what remains is closed,
// the handlers still running are asked to give up (onDrainDeadline), and Run() returns.
// A large reply of a handler goes gzipped to a client that takes gzip (content_coding.h).
//
//     server::Router router;
//     router.Add("GET", "/health", [](const server::HttpRequest&) { return server::HttpResponse{};
//     }); server::HttpServer http(settings, std::move(router)); if (!http.Start()) { …
//     } http.Run();  // until Stop() or a signal

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "server/http/router.h"
#include "server/http/trusted_proxies.h"

namespace server {

class HttpServerImpl;

// "ADDRESS:PORT" as a person or a URL writes it: an IPv6 address in brackets ("[::1]:8443").
std::string AddressAndPort(const std::string& address, unsigned port);

// One line of the access log: no client address, no parameter values, no bodies.
struct AccessLogEntry {
    std::string method;
    std::string route;  // the matched route ("…/GetUsuario/{param}"), or "-" when none matched
    int status = 0;
    double milliseconds = 0;  // from the whole request read to the whole response written
    // A request of the page's files: its path as sent, bytes outside printable ASCII as %XX and
    // cut at 256 bytes (probes for other files show in the log); "" for the service's routes.
    std::string path = {};
};

// Why the server refused a request or a connection itself, for the metrics.
enum class Refusal : size_t {
    QUEUE_FULL,        // its lane's queue was full: answered busy at once
    QUEUE_TIMEOUT,     // it waited in its lane's queue past the lane's time limit
    RATE_LIMIT,        // 429: its client sent more than the rate limit allows
    BODY_TOO_LARGE,    // 413
    HEAD_TOO_LARGE,    // 431
    BAD_REQUEST,       // 400: a request that cannot be read, or read in one way only
    REQUEST_TIMEOUT,   // a request begun and not whole in time (too slow, or stalled): closed
    CONNECTION_LIMIT,  // a new connection closed at once: every other one was busy
    ADDRESS_LIMIT,     // a new connection closed at once: its address had its share open
};
inline constexpr size_t REFUSAL_CAUSES = 9;
// The label of CAUSE in the metrics ("queue_full", "rate_limit", …).
const char* RefusalName(Refusal cause);

// A group of worker threads with a queue of its own in front; each route names the lane that
// runs its handler (RouteLane), so handlers that wait on one thing (writes to a stalled database)
// never hold up the others (reads, the health check).
struct WorkerLane {
    int threads = 4;
    size_t queueLimit = 0;  // requests waiting at most; a further one is answered busy (0 = any)
    // A request that waited longer than this is answered busy without running (0 = any wait).
    std::chrono::milliseconds queueTimeout{0};
};

struct HttpServerSettings {
    std::string address = "0.0.0.0";  // IPv4 or IPv6 literal to listen on
    uint16_t port = 8443;             // 0 picks a free port (see HttpServer::Port)
    std::string certFile;             // PEM certificate chain; empty with keyFile = plain HTTP
    std::string keyFile;              // PEM private key
    int ioThreads = 2;                // threads running the connections
    int workerThreads = 4;            // threads of the one lane when LANES is empty
    std::vector<WorkerLane> lanes;    // the handlers' worker lanes
    size_t bodyLimit = 64 * 1024;     // larger bodies get 413
    size_t headerLimit = 8 * 1024;    // larger request heads get 431
    // Time allowed to read one request, head and body, from its first byte (the first request
    // of a connection: from the connection's start), and to write its reply.
    std::chrono::milliseconds requestTimeout{10'000};
    // Time a keep-alive connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{30'000};
    // Requests per second per client address (0 = no limit); bursts of up to rateBurst.
    double rateLimit = 0;
    double rateBurst = 0;  // 0 = twice rateLimit
    // Open connections at most (0 = no limit). Past it the connection idle for the longest time
    // is closed for the new one; when none is idle, the one that has been receiving its request
    // for the longest time; when every one is busy with a whole request, the new one is closed
    // at once.
    size_t maxConnections = 0;
    // Open connections of one client address at most (0 = no limit); a further one is closed at
    // once. Connections from trustedProxies have no cap (they carry many clients each).
    size_t maxConnectionsPerAddress = 0;
    // A request once begun may go this long without a byte (at most requestTimeout), besides
    // coming whole within requestTimeout.
    std::chrono::milliseconds receiveStall{5'000};
    // How long a graceful stop waits for requests in flight before it cuts the rest.
    std::chrono::milliseconds drainTimeout{10'000};
    // The peers whose X-Forwarded-For names the client for the rate limit (load balancers).
    TrustedProxies trustedProxies;
    bool handleSignals = false;  // stop gracefully on SIGTERM and SIGINT
    // With handleSignals: called on SIGHUP (on an I/O thread), which then no longer ends the
    // process. Empty: SIGHUP is left as the process has it.
    std::function<void()> onHangup;
    std::function<void(const AccessLogEntry&)> accessLog;  // called on an I/O thread
    // Called once, on an I/O thread, when a graceful stop's drain time has passed with requests
    // still open: the handlers still running should give up what they wait for (a stalled
    // database), for the stop ends with them. Requests still queued are not run.
    std::function<void()> onDrainDeadline;
};

class HttpServer {
public:
    HttpServer(HttpServerSettings settings, Router router);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate and binds the port; fails with the reason when either fails.
    engine::Result<void> Start();
    // The bound port (useful after Start with port 0).
    uint16_t Port() const;
    // The connections open now (for the metrics); safe from any thread.
    size_t OpenConnections() const;
    // The refusals since the start, by cause (Refusal's order); safe from any thread.
    std::array<uint64_t, REFUSAL_CAUSES> Refusals() const;
    // Serves until a graceful stop has finished. Blocks the calling thread.
    void Run();
    // Loads another certificate and key for the connections that open from now on (those open
    // keep theirs). On failure the old pair stays.
    engine::Result<void> ReloadCertificate(const std::string& certFile, const std::string& keyFile);
    // Begins a graceful stop; safe from any thread, returns at once.
    void Stop();

private:
    std::unique_ptr<HttpServerImpl> impl_;
};

}  // namespace server
