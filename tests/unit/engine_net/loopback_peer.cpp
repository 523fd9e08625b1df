// arbolada-loopback-peer PAGE_DIR — the loopback server of the client tests as a program of its
// own, for the browser's run of those tests (tests/web): it serves the test program's page from
// PAGE_DIR at /_page/ and answers the page's requests as LoopbackServer does, driven by the
// page through /_peer/. Prints "listening on http://127.0.0.1:PORT/" and runs until it is ended.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/unit/engine_net/loopback_server.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: arbolada-loopback-peer PAGE_DIR\n");
        return 2;
    }
    testing_support::LoopbackServer server;
    server.ServeBrowserTests(argv[1]);
    std::printf("listening on %s\n", server.BaseUrl().c_str());
    std::fflush(stdout);
    for (;;)
        pause();
}
