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

#include "game/account/textos.h"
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

}  // namespace
