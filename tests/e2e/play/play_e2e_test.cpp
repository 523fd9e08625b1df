// scripts/play run as a person runs it, with the release tree already built: the parts start on
// free ports, the game plays against them, and a part that cannot start stops the play with its
// reason before the game opens.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/texts/textos.h"
#include "tests/support/command_run.h"

namespace {

using PlayRun = test_support::CommandRun;  // stdout and stderr together

class PlayScript : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("arbolada_play_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs scripts/play headless with `script`, its data under the test's folder.
    PlayRun Play(const std::string& script) {
        std::ofstream(dir / "script.txt") << script;
        const std::string command =
            "cd '" ARBOLADA_SOURCE_DIR
            "' && ARBOLADA_PLAY_NO_BUILD=1 ARBOLADA_BUILD_DIR='" ARBOLADA_BUILD_DIR
            "' XDG_DATA_HOME='" +
            dir.string() + "' scripts/play --headless --fast --script '" +
            (dir / "script.txt").string() + "' --data-dir '" + (dir / "game").string() + "' 2>&1";
        return test_support::RunCommand(command);
    }

    std::filesystem::path ServerDir() const { return dir / "arbolada" / "server"; }

    std::filesystem::path dir;
};

// Listens on 127.0.0.1:`port` while it lives, as another program would; when the port is
// already taken by someone else, it stays taken, which serves as well.
struct PortHolder {
    explicit PortHolder(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) listen(fd, 4);
    }
    ~PortHolder() { close(fd); }
    int fd = -1;
};

TEST_F(PlayScript, PortsTakenByOtherProgramsDoNotMatterTheGamePlaysAgainstItsOwnServer) {
    PortHolder service(8443), social(8444);
    // A registration by form reaches the service and earns the first tree.
    const PlayRun run = Play(
        "wait-until-shown popupBienvenida 20\n"
        "click ClickLoginLogoutBD\n"
        "type popupRegistroLogin/nombre Inés\n"
        "type popupRegistroLogin/apellido Ñúñez\n"
        "type popupRegistroLogin/email ines@example.org\n"
        "click registroBtn\n"
        "wait-until-shown popupTerminos\n"
        "toggle toggleInfoBrillora on\n"
        "click btnAceptar\n"
        "wait-until-shown iMedalla\n"
        "wait 0.5\n"
        "expect-text tMensaje " +
        game::Textos::Feedback_ArbolRegistro + "\nquit\n");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream log(ServerDir() / "server.log");
    const std::string server((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(server.find("arbolada-server: listening on https://127.0.0.1:"), std::string::npos)
        << server;
    EXPECT_EQ(server.find("listening on https://127.0.0.1:8443\n"), std::string::npos);
}

TEST_F(PlayScript, APartThatCannotStartStopsThePlayWithItsReason) {
    // The server's database file cannot be opened: a folder stands where it should be.
    std::filesystem::create_directories(ServerDir() / "arbolada.db");
    const PlayRun run = Play("wait-until-shown mainMenu 15\nquit\n");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("scripts/play: the local server (arbolada-server) could not start"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("unable to open database file"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Application ending"), std::string::npos) << "the game never opens";
}

// A port on 127.0.0.1 that no one listens on just now.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// What scripts/play answers at once, before it builds or starts anything: its help, a missing
// display, a bad --port, and a --web port that another program holds.
TEST_F(PlayScript, AnswersWithoutBuildingOrHangingWhereItCannotGoOn) {
    const int taken = FreePort();
    PortHolder holder(taken);
    // A page to serve: --web needs only its folder.
    std::filesystem::create_directories(dir / "web" / "page");
    std::ofstream(dir / "web" / "page" / "index.html") << "<!doctype html><title>page</title>";
    struct Case {
        std::string what, environment, arguments;
        int status;
        std::vector<std::string> said;
    };
    const std::string built = "ARBOLADA_BUILD_DIR='" ARBOLADA_BUILD_DIR "' ";
    const std::vector<Case> cases = {
        {"its help, with the game's options, without installing or building",
         built,
         "--help",
         0,
         {"usage: scripts/play [GAME OPTIONS...]", "--web", "--lan", "--port N",
          "The game's options:", "--headless"}},
        {"no display for the window",
         built + "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ",
         "--size 540x960",
         1,
         {"scripts/play: no display to open the game's window on", "scripts/play --web"}},
        {"a port that is no number",
         built,
         "--web --port ocho",
         2,
         {"scripts/play: --port needs a port number"}},
        {"the page's port taken by another program",
         built + "ARBOLADA_PLAY_NO_BUILD=1 ARBOLADA_WEB_BUILD_DIR='" + (dir / "web").string() +
             "' ",
         "--web --port " + std::to_string(taken),
         1,
         {"the local server (arbolada-server) could not start",
          "port " + std::to_string(taken) + " is taken by another program",
          "scripts/play --web --port 8090"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayRun run = test_support::RunCommand(
            "cd '" ARBOLADA_SOURCE_DIR "' && XDG_DATA_HOME='" + dir.string() + "' " +
            c.environment + "scripts/play " + c.arguments + " 2>&1 </dev/null");
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& text : c.said)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
        EXPECT_EQ(run.output.find("install-deps"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Application ending"), std::string::npos) << run.output;
    }
}

}  // namespace
