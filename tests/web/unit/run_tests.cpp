// The browser's test program: GoogleTest's run, started by the page (unit_tests.js) through
// WebAssembly's promise integration, so a case that waits for a transfer suspends the run and
// hands control to the browser until the transfer ends.
#include <emscripten/emscripten.h>
#include <gtest/gtest.h>

#include <string>

// GoogleTest's run of the cases `filter` picks (all when empty); 0 when every case passed.
extern "C" EMSCRIPTEN_KEEPALIVE int arbolada_run_tests(const char* filter) {
    std::string program = "arbolada_unit_tests";
    std::string only = std::string("--gtest_filter=") + (*filter ? filter : "*");
    char* argv[] = {program.data(), only.data(), nullptr};
    int argc = 2;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
