// The HTTP server's own lifecycle, in this process on a loopback port.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "server/http/http_server.h"

namespace server {
namespace {

// Connects to 127.0.0.1:`port`; 0 when someone listens there, else the errno.
int ConnectError(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const int error =
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    close(fd);
    return error;
}

// Once Run() has returned after Stop(), the port refuses connections at once, also when a
// program started meanwhile still runs (the online tests start arbolada-server beside an
// emulation in their own process): a client of a stopped server learns so in a moment instead
// of waiting out its time-out on a socket nobody reads.
TEST(HttpServerLifecycle, AStoppedServerRefusesNewConnectionsAtOnce) {
    for (int ioThreads : {1, 4}) {
        SCOPED_TRACE(ioThreads);
        HttpServerSettings settings;
        settings.address = "127.0.0.1";
        settings.port = 0;
        settings.ioThreads = ioThreads;
        settings.workerThreads = 1;
        Router router;
        router.Add("GET", "/health", [](const HttpRequest&) { return HttpResponse{}; });
        HttpServer http(settings, std::move(router));
        ASSERT_TRUE(http.Start());
        const uint16_t port = http.Port();
        std::thread running([&] { http.Run(); });
        EXPECT_EQ(ConnectError(port), 0);
        // A program started while the server runs, which outlives it.
        pid_t child = 0;
        const char* sleepArgs[] = {"sleep", "30", nullptr};
        ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr,
                               const_cast<char* const*>(sleepArgs), environ),
                  0);
        http.Stop();
        running.join();
        EXPECT_EQ(ConnectError(port), ECONNREFUSED);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

}  // namespace
}  // namespace server
