// server-idle-clients PORT COUNT — opens COUNT keep-alive HTTPS connections to arbolada-server on
// 127.0.0.1:PORT (each asks /health once and then stays idle), then times how long a new client
// waits for its own /health, and counts how many of the idle ones the server has closed.
// Prints one line of figures; bench/server/stress.sh runs it. Loopback only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    int fd = -1;
    SSL* ssl = nullptr;
};

void Close(Connection& c) {
    if (c.ssl) SSL_free(c.ssl);
    if (c.fd >= 0) close(c.fd);
    c = {};
}

// Connects, shakes hands and asks /health, each step within WAIT; false when any fails.
bool Open(SSL_CTX* tls, int port, std::chrono::seconds wait, Connection& c) {
    c.fd = socket(AF_INET, SOCK_STREAM, 0);
    if (c.fd < 0) return false;
    timeval limit{static_cast<time_t>(wait.count()), 0};
    setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int one = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    c.ssl = SSL_new(tls);
    SSL_set_fd(c.ssl, c.fd);
    if (SSL_connect(c.ssl) != 1) return false;
    static const char REQUEST[] = "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n";
    if (SSL_write(c.ssl, REQUEST, sizeof REQUEST - 1) <= 0) return false;
    // The reply is small: one read holds its head and body.
    char buffer[1024];
    int n = SSL_read(c.ssl, buffer, sizeof buffer);
    return n > 12 && std::string(buffer, 12) == "HTTP/1.1 200";
}

// True when the server has closed the connection (it reads as ended without waiting).
bool ClosedByServer(const Connection& c) {
    pollfd p{c.fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char byte;
    return recv(c.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::puts(
            "usage: server-idle-clients PORT COUNT\n"
            "  opens COUNT idle keep-alive connections to 127.0.0.1:PORT and holds them");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: server-idle-clients PORT COUNT\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    int count = std::atoi(argv[2]);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);

    SSL_CTX* tls = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(tls, SSL_VERIFY_NONE, nullptr);  // our own server on loopback
    std::vector<Connection> idle(static_cast<size_t>(count));
    int refused = 0;
    int inARow = 0;
    double slowestMs = 0;
    auto opening = Clock::now();
    // A server that has stopped taking connections would cost the whole wait for each of the
    // rest: stop after 3 unanswered ones in a row.
    for (Connection& c : idle) {
        if (inARow >= 3) {
            ++refused;
            continue;
        }
        auto started = Clock::now();
        bool opened = Open(tls, port, std::chrono::seconds(30), c);
        slowestMs = std::max(
            slowestMs, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (opened) {
            inARow = 0;
        } else {
            ++refused;
            ++inARow;
            Close(c);
        }
    }
    double openSeconds = std::chrono::duration<double>(Clock::now() - opening).count();

    Connection fresh;
    auto asked = Clock::now();
    bool answered = Open(tls, port, std::chrono::seconds(30), fresh);
    double waitedMs = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    int closed = 0;
    for (Connection& c : idle) {
        if (c.fd >= 0 && ClosedByServer(c)) ++closed;
    }
    std::printf(
        "%d idle connections opened in %.1f s (%d not answered within 30 s or not tried; the "
        "slowest one answered after %.0f ms); then a new client %s after %.0f ms; %d idle "
        "connections closed by the server\n",
        count, openSeconds, refused, slowestMs, answered ? "was answered" : "got NO answer",
        waitedMs, closed);
    for (Connection& c : idle)
        Close(c);
    Close(fresh);
    SSL_CTX_free(tls);
    return answered ? 0 : 1;
}
