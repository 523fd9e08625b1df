// server-abusive-clients — clients that try to make arbolada-server hold memory, for
// bench/server/memory.sh (loopback only):
//
//   server-abusive-clients chunk-extensions PORT SECONDS [tls]
//       one connection at a time streams a chunked request whose chunk-size line never ends
//       (";a=b;a=b;…"), for SECONDS; when the server refuses and closes, the next one starts.
//   server-abusive-clients slow-readers PORT COUNT PATH SECONDS [tls]
//       COUNT connections each ask GET PATH and read nothing for SECONDS.
//
// Prints one line of what it did (bytes sent, connections the server closed).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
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

// Connects to 127.0.0.1:PORT (and shakes hands when TLS is given), with a receive buffer of
// RECEIVE_BUFFER bytes when not 0; false when it fails.
bool Open(SSL_CTX* tls, int port, Connection& c, int receiveBuffer = 0) {
    c.fd = socket(AF_INET, SOCK_STREAM, 0);
    if (c.fd < 0) return false;
    if (receiveBuffer > 0) {
        setsockopt(c.fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    timeval limit{10, 0};
    setsockopt(c.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(c.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    if (tls == nullptr) return true;
    c.ssl = SSL_new(tls);
    SSL_set_fd(c.ssl, c.fd);
    return SSL_connect(c.ssl) == 1;
}

// Sends all of TEXT; false when the connection ended.
bool Send(Connection& c, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        long n = c.ssl ? SSL_write(c.ssl, text.data() + sent, static_cast<int>(text.size() - sent))
                       : send(c.fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// True when the server has closed the connection or sent something (a refusal).
bool Answered(Connection& c) {
    pollfd p{c.fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

int ChunkExtensions(SSL_CTX* tls, int port, int seconds) {
    const std::string head =
        "POST /VIVERERIDADIREDIVE/Services/UsuarioServices.svc/login HTTP/1.1\r\n"
        "Host: localhost\r\nTransfer-Encoding: chunked\r\n\r\n1";
    std::string piece;
    while (piece.size() < 16 * 1024)
        piece += ";a=b";
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    unsigned long long bytes = 0;
    int closed = 0;
    while (Clock::now() < end) {
        Connection c;
        if (!Open(tls, port, c) || !Send(c, head)) {
            Close(c);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        while (Clock::now() < end && !Answered(c) && Send(c, piece))
            bytes += piece.size();
        ++closed;
        Close(c);
    }
    std::printf("chunk extensions: %.1f MiB sent in %d s, %d connections refused\n",
                static_cast<double>(bytes) / (1 << 20), seconds, closed);
    return 0;
}

int SlowReaders(SSL_CTX* tls, int port, int count, const std::string& path, int seconds) {
    std::vector<Connection> connections(static_cast<size_t>(count));
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    int opened = 0;
    for (Connection& c : connections) {
        // A small receive buffer, as a slow phone's: the rest of the reply stays in the server.
        if (!Open(tls, port, c, 4096) || !Send(c, request)) {
            Close(c);
            continue;
        }
        ++opened;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    for (Connection& c : connections)
        Close(c);
    std::printf("slow readers: %d of %d connections asked %s and read nothing for %d s\n", opened,
                count, path.c_str(), seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool useTls = !args.empty() && args.back() == "tls";
    if (useTls) args.pop_back();
    SSL_CTX* tls = nullptr;
    if (useTls) {
        tls = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(tls, SSL_VERIFY_NONE, nullptr);
        // TLS 1.2: a TLS 1.3 server sends its session tickets after the handshake, which would
        // read as the server's answer to a client that only looks whether anything came.
        SSL_CTX_set_max_proto_version(tls, TLS1_2_VERSION);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (args.size() == 3 && args[0] == "chunk-extensions") {
        return ChunkExtensions(tls, std::atoi(args[1].c_str()), std::atoi(args[2].c_str()));
    }
    if (args.size() == 5 && args[0] == "slow-readers") {
        return SlowReaders(tls, std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), args[3],
                           std::atoi(args[4].c_str()));
    }
    std::fprintf(stderr,
                 "usage: server-abusive-clients chunk-extensions PORT SECONDS [tls]\n"
                 "       server-abusive-clients slow-readers PORT COUNT PATH SECONDS [tls]\n");
    return 2;
}
