// arbolada-social-sim [--listen ADDR:PORT] [--users FILE] [--app-id ID] [--app-secret S]
//                     [--db FILE] [--redirect URL]...
// Without --users, the sample users installed beside the program
// (PREFIX/share/arbolada/sample_users.json, which `cmake --install` puts there).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/arbolada_social_sim/social_sim.h"

namespace {

// Printed to standard output for --help and appended to the error text for an unknown option, an
// option without a value or missing sample users, so a change here shows in all four places.
const char* USAGE =
    "usage: arbolada-social-sim [--listen ADDR:PORT] [--users FILE] [--app-id ID]\n"
    "                           [--app-secret SECRET] [--db FILE] [--redirect URL]...\n"
    "  a local emulation of the social network's login dialog and Graph requests\n"
    "  --listen  address and port to serve plain HTTP on (127.0.0.1:8444; port 0: a free one)\n"
    "  --users   JSON file of the emulated users: {\"users\":[{\"id\":\"1001\",…}]}\n"
    "            (default: the sample users installed in PREFIX/share/arbolada/)\n"
    "  --app-id  the application id the game logs in with (1500000000000001)\n"
    "  --app-secret  the app's secret: a backend asks /debug_token with APP_ID|SECRET\n"
    "            (arbolada-local-app-secret)\n"
    "  --db      SQLite file keeping the scores across runs (default: in memory)\n"
    "  --redirect URL  a redirect address the application may use besides the loopback\n"
    "            receiver, matched exactly (repeatable; the page's callback)\n";

// The sample users `cmake --install` puts beside the program, "" when there are none.
std::string InstalledSampleUsers() {
    // Starts from the running program's real path, so the working directory does not matter:
    // PREFIX/bin/arbolada-social-sim goes up twice to PREFIX, then down into share/arbolada.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "";
    const std::filesystem::path users =
        program.parent_path().parent_path() / "share" / "arbolada" / "sample_users.json";
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // which gives the same "" as a missing file.
    return std::filesystem::is_regular_file(users, error) ? users.string() : "";
}

}  // namespace

// Returns 0 after --help or a finished run, 1 when the server cannot start and 2 for bad
// arguments. Options are read completely before anything is opened.
int main(int argc, char** argv) {
    tools::SocialSimSettings settings;
    settings.handleSignals = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        // Every option other than help takes a value, so this one test covers them all, and it
        // must follow the help test. An unknown option in last place is therefore reported as
        // lacking a value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "arbolada-social-sim: %s needs a value\n%s", arg.c_str(), USAGE);
            return 2;
        }
        std::string value = argv[++i];
        if (arg == "--listen") {
            // Splitting at the last colon keeps an address that has colons of its own in one
            // piece.
            auto colon = value.rfind(':');
            int port = -1;
            try {
                // -1 stands for no usable port. When stoi throws on text or an overflow, the
                // assignment never happens and port keeps its -1 for the range check below.
                port = colon == std::string::npos ? -1 : std::stoi(value.substr(colon + 1));
            } catch (const std::exception&) {
            }
            if (port < 0 || port > 65535) {
                std::fprintf(stderr, "arbolada-social-sim: --listen needs ADDR:PORT, got %s\n",
                             value.c_str());
                return 2;
            }
            // A missing colon left port at -1 and has already returned, so colon is a real
            // position here.
            settings.address = value.substr(0, colon);
            settings.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--users") {
            settings.usersFile = value;
        } else if (arg == "--app-id") {
            settings.appId = value;
        } else if (arg == "--app-secret") {
            settings.appSecret = value;
        } else if (arg == "--redirect") {
            // Redirects accumulate, while a repeated use of another option replaces its earlier
            // value.
            settings.redirects.push_back(value);
        } else if (arg == "--db") {
            settings.dbFile = value;
        } else {
            std::fprintf(stderr, "arbolada-social-sim: unknown option %s\n%s", arg.c_str(), USAGE);
            return 2;
        }
    }
    // Looked up after the loop, so an explicit --users wins wherever it stands on the command
    // line.
    if (settings.usersFile.empty()) settings.usersFile = InstalledSampleUsers();
    if (settings.usersFile.empty()) {
        std::fprintf(stderr,
                     "arbolada-social-sim: --users FILE is needed here (no sample users are "
                     "installed beside the program; the clone's are "
                     "tools/arbolada_social_sim/sample_users.json)\n%s",
                     USAGE);
        return 2;
    }
    tools::SocialSim sim(settings);
    if (engine::Result<void> started = sim.Start(); !started) {
        std::fprintf(stderr, "arbolada-social-sim: %s\n", started.error.c_str());
        return 1;
    }
    // Printed after Start because the port may have been chosen by then. The flush lets a script
    // reading through a pipe see the line before Run takes over the thread.
    std::printf("arbolada-social-sim: serving %s\n", sim.BaseUrl().c_str());
    std::fflush(stdout);
    sim.Run();
    return 0;
}
