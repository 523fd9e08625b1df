// The programs as an operator starts them: a setting outside its range stops every program at
// start with one line, and a server refuses an address that another process already serves.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program started with its output (stdout and stderr together) on a pipe.
class Program {
public:
    // `fileSizeLimit`, when not 0, is the program's RLIMIT_FSIZE in bytes.
    explicit Program(std::vector<std::string> args, rlim_t fileSizeLimit = 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (fileSizeLimit != 0) {
                const rlimit limit{fileSizeLimit, fileSizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
            }
            ::dup2(fds[1], STDOUT_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads the output until `done` holds for it, the output ends or `seconds` have passed.
    template <typename Done>
    void ReadUntil(Done done, double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before reading, so output collected by an earlier call can
        // satisfy it at once.
        while (!done(output_) && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            // Waiting in slices of 50 ms lets the loop look at the deadline again even when the
            // program prints nothing.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            // Zero means that every write end is closed, normally because the program has ended; a
            // read error ends the loop too.
            if (n <= 0) break;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Waits for the program to end by itself (killing it after `seconds`); its exit code, or
    // -1 when it had to be killed.
    int Finish(double seconds = 30) {
        // Taken before the output is read, so reading and waiting for the exit share one time
        // limit.
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        // The condition never holds, so this reads to the end of the output or the deadline.
        // Draining the pipe also keeps a talkative program from blocking on a full one and never
        // exiting.
        ReadUntil([](const std::string&) { return false; }, seconds);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            ::usleep(10'000);
        }
        // The process is reaped and its id may be reused, so the destructor must not signal it.
        pid_ = -1;
        // Death by a signal also gives -1, so a crash cannot pass for an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The port in the first line that contains `marker` followed by a port number.
    int PortAfter(const std::string& marker, double seconds = 20) {
        ReadUntil(
            [&](const std::string& out) {
                // The line's end must have arrived too: a read may stop in the middle of the
                // number, and 40123 would then be taken for 401.
                const auto at = out.find(marker);
                return at != std::string::npos && out.find('\n', at) != std::string::npos;
            },
            seconds);
        const auto at = output_.find(marker);
        return at == std::string::npos ? 0 : std::atoi(output_.c_str() + at + marker.size());
    }

    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

// Counts line ends, so a last line without one is not counted.
long Lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

class Programs : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs side by side out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("arbolada_programs_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(Programs, ASettingOutsideItsRangeStopsEveryProgramWithOneLine) {
    const std::string settingsFile = (dir_ / "arbolada.conf").string();
    std::ofstream(settingsFile) << "# too long to wait\nsocial.dialog_timeout = 1e10\n";
    const std::string data = (dir_ / "data").string();
    const struct {
        std::vector<std::string> args;
        std::string line;  // what the one line must hold
    } cases[] = {
        {{ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data, "--set",
          "service.timeout=inf"},
         "setting 'service.timeout' is 'inf', not a number of seconds from 0.01 to 3600"},
        {{ARBOLADA_PROGRAM, "--headless", "--data-dir", data, "--set", "service.timeout=9.3e15"},
         "setting 'service.timeout' is '9.3e15', not a number of seconds from 0.01 to 3600"},
        {{ARBOLADA_PROGRAM, "--headless", "--data-dir", data, "--settings", settingsFile},
         settingsFile +
             ":2: setting 'social.dialog_timeout' is '1e10', not a number of seconds from 0.01 "
             "to 86400"},
        {{ARBOLADA_PROGRAM, "--headless", "--data-dir", data, "--set", "save.bad_files_kept=0"},
         "setting 'save.bad_files_kept' is '0', not a whole number from 1 to 100"},
        {{ARBOLADA_CLIENT_PATH, "--set", "service.timeout=infinity", "ObtenerRankingClanes"},
         "setting 'service.timeout' is 'infinity', not a number of seconds from 0.01 to 3600"},
        {{ARBOLADA_CLIENT_PATH, "--set", "service.timeout=1e300", "ObtenerRankingClanes"},
         "setting 'service.timeout' is '1e300', not a number of seconds from 0.01 to 3600"},
        {{ARBOLADA_SERVER_PATH, "--plain", "--db", "sqlite:" + (dir_ / "s.db").string(), "--set",
          "request_timeout_ms=inf"},
         "setting 'request_timeout_ms' is 'inf', not a whole number from 1 to 86400000"},
        {{ARBOLADA_SERVER_PATH, "--plain", "--db", "sqlite:" + (dir_ / "s.db").string(), "--set",
          "max_trees_per_game=nan"},
         "setting 'max_trees_per_game' is 'nan', not a whole number from 0 to 1000000"},
    };
    for (const auto& c : cases) {
        Program program(c.args);
        // A refused setting exits with 2, while an address in use, tested below, exits with 1.
        EXPECT_EQ(program.Finish(), 2) << c.args.back() << ": " << program.Output();
        EXPECT_EQ(Lines(program.Output()), 1) << program.Output();
        EXPECT_NE(program.Output().find(c.line), std::string::npos) << program.Output();
    }
    EXPECT_FALSE(fs::exists(dir_ / "s.db")) << "the server stopped before opening its database";
}

TEST_F(Programs, TheGameNeverWritesOverASaveFileItCannotRead) {
    // Every read of /proc/self/mem at offset 0 fails with EIO in the game's own process, as a
    // failing disk does; the link gives it the save file's name.
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    // The link itself must survive: replacing the file by a rename would leave a regular file
    // here, which the is_symlink check catches.
    fs::create_symlink("/proc/self/mem", data / "savedData.dat");
    std::ofstream(dir_ / "quit.txt") << "wait-until-shown mainMenu\nquit\n";
    Program game({ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data.string(), "--script",
                  (dir_ / "quit.txt").string()});
    EXPECT_EQ(game.Finish(60), 0) << game.Output();
    EXPECT_NE(game.Output().find("could not be read (cannot read"), std::string::npos)
        << game.Output();
    ASSERT_TRUE(fs::is_symlink(data / "savedData.dat")) << "the save at quit wrote over it";
    EXPECT_EQ(fs::read_symlink(data / "savedData.dat"), "/proc/self/mem");
    // What the game saved in this session went to a file beside the unreadable one.
    EXPECT_GT(fs::file_size(data / "savedData.dat.while-unreadable"), 0u);
}

// Whatever stands where the game reads a file of its data folder, its cache or its settings
// (a FIFO, a device, a file far too large), the game starts and plays; each such file is
// skipped with a line that names it.
TEST_F(Programs, TheGameStartsWhateverItsFoldersHold) {
    const fs::path data = dir_ / "data";
    const fs::path picture = data / "cache" / "art" / "sd" / "tree.rgba";
    const std::vector<fs::path> files = {data / "social_session.json",
                                         data / "service_session.json", picture};
    const fs::path ca = dir_ / "ca.pem";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"FIFOs", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"links to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"huge files without a line end",
         [](const fs::path& p) {
             std::ofstream(p) << "{";
             fs::resize_file(p, std::uintmax_t{1} << 34);  // sparse: 16 GiB on no disk space
         }},
    };
    // the social network's client starts a second after the menu
    std::ofstream(dir_ / "quit.txt") << "wait-until-shown mainMenu 30\nwait 2\nquit\n";
    for (const Case& c : cases) {
        fs::remove_all(data);
        fs::create_directories(picture.parent_path());
        fs::remove(ca);
        for (const fs::path& file : files)
            c.make(file);
        c.make(ca);
        Program game({ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data.string(),
                      "--set", "service.ca=" + ca.string(), "--script",
                      (dir_ / "quit.txt").string()});
        EXPECT_EQ(game.Finish(60), 0) << c.what << "\n" << game.Output();
        for (const fs::path& file : files) {
            EXPECT_NE(game.Output().find(file.string()), std::string::npos)
                << c.what << ": nothing said of " << file << "\n"
                << game.Output();
        }
        EXPECT_NE(game.Output().find("the CA file is not used: " + ca.string()), std::string::npos)
            << c.what << "\n"
            << game.Output();
        // The settings file is the player's own choice: one that cannot be read stops the game.
        Program settings({ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data.string(),
                          "--settings", ca.string(), "--script", (dir_ / "quit.txt").string()});
        EXPECT_EQ(settings.Finish(20), 2) << c.what << "\n" << settings.Output();
        EXPECT_EQ(Lines(settings.Output()), 1) << settings.Output();
    }
}

// Under a file-size limit smaller than the save file, the game plays on: the save fails as on
// a full disk (the player is told), the picture cache stores nothing, and nothing is killed.
TEST_F(Programs, TheGameUnderAFileSizeLimitPlaysOnAndTellsOfTheFailedSave) {
    const fs::path data = dir_ / "data";
    std::ofstream(dir_ / "save.txt") << "wait-until-shown mainMenu 30\n"
                                        "click ClickSettings\n"
                                        "click ClickSettingsMusic\n"
                                        "expect-shown avisoSinEspacio\n"
                                        "quit\n";
    Program game({ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data.string(), "--script",
                  (dir_ / "save.txt").string()},
                 100);
    EXPECT_EQ(game.Finish(60), 0) << game.Output();
    EXPECT_NE(game.Output().find("File too large"), std::string::npos) << game.Output();
    EXPECT_FALSE(fs::exists(data / "savedData.dat"));
}

// One copy of the game per data folder: a second one says so in Spanish and leaves, and so
// does arbolada-save; once the first copy is gone, however it went, the folder is free again.
TEST_F(Programs, ASecondCopyOfTheGameOnTheSameFolderSaysSoAndLeaves) {
    const fs::path data = dir_ / "data";
    std::ofstream(dir_ / "stay.txt") << "wait-until-shown mainMenu 30\nwait 60\nquit\n";
    std::ofstream(dir_ / "quit.txt") << "wait-until-shown mainMenu 30\nquit\n";
    std::ofstream(dir_ / "record.json") << R"({"bestScore": 5})";
    const std::vector<std::string> second = {ARBOLADA_PROGRAM,
                                             "--headless",
                                             "--fast",
                                             "--data-dir",
                                             data.string(),
                                             "--script",
                                             (dir_ / "quit.txt").string()};
    {
        // the real clock: the first copy stays a minute
        Program first({ARBOLADA_PROGRAM, "--headless", "--data-dir", data.string(), "--script",
                       (dir_ / "stay.txt").string()});
        first.ReadUntil(
            [](const std::string& out) {
                return out.find("Finished loading scene") != std::string::npos;
            },
            30);
        Program again(second);
        EXPECT_EQ(again.Finish(30), 1) << again.Output();
        EXPECT_EQ(Lines(again.Output()), 1) << again.Output();
        EXPECT_NE(again.Output().find("Arbolada ya está abierto con la carpeta de datos " +
                                      data.string()),
                  std::string::npos)
            << again.Output();
        Program tool({"/bin/sh", "-c",
                      std::string(ARBOLADA_SAVE_PROGRAM) + " write " +
                          (data / "savedData.dat").string() + " < " +
                          (dir_ / "record.json").string()});
        EXPECT_EQ(tool.Finish(10), 1) << tool.Output();
        EXPECT_NE(tool.Output().find("the game is running on this folder"), std::string::npos)
            << tool.Output();
    }  // the first copy is killed
    Program later(second);
    EXPECT_EQ(later.Finish(60), 0) << later.Output();
}

TEST_F(Programs, AServerRefusesAnAddressAnotherProcessServes) {
    const std::string first = "sqlite:" + (dir_ / "first.db").string();
    const std::string second = "sqlite:" + (dir_ / "second.db").string();
    Program running({ARBOLADA_SERVER_PATH, "--plain", "--db", first, "--listen", "127.0.0.1:0",
                     "--threads", "4", "--set", "access_log=off"});
    const int port = running.PortAfter("listening on http://127.0.0.1:");
    ASSERT_GT(port, 0) << running.Output();
    const std::string address = "127.0.0.1:" + std::to_string(port);

    Program refused({ARBOLADA_SERVER_PATH, "--plain", "--db", second, "--listen", address, "--set",
                     "access_log=off"});
    EXPECT_EQ(refused.Finish(10), 1) << refused.Output();
    EXPECT_EQ(Lines(refused.Output()), 1) << refused.Output();
    EXPECT_NE(refused.Output().find("cannot listen on " + address), std::string::npos)
        << refused.Output();

    // An IPv6 address is written in brackets, as an address is given.
    Program six({ARBOLADA_SERVER_PATH, "--plain", "--db", second, "--listen", "[::1]:0", "--set",
                 "access_log=off"});
    const int sixPort = six.PortAfter("listening on http://[::1]:");
    if (sixPort > 0) {
        const std::string sixAddress = "[::1]:" + std::to_string(sixPort);
        Program sixAgain({ARBOLADA_SERVER_PATH, "--plain", "--db", first, "--listen", sixAddress,
                          "--set", "access_log=off"});
        EXPECT_EQ(sixAgain.Finish(10), 1) << sixAgain.Output();
        EXPECT_NE(sixAgain.Output().find("cannot listen on " + sixAddress +
                                         ": the address is "
                                         "already in use"),
                  std::string::npos)
            << sixAgain.Output();
    } else {
        EXPECT_NE(six.Output().find("cannot listen on [::1]:0"), std::string::npos)
            << "no IPv6 loopback here, and no clear refusal either: " << six.Output();
    }

    // The emulation of the social network runs on the same HTTP layer.
    Program sim({ARBOLADA_SOCIAL_SIM_PATH, "--listen", "127.0.0.1:0", "--users", SAMPLE_USERS});
    const int simPort = sim.PortAfter("serving http://127.0.0.1:");
    ASSERT_GT(simPort, 0) << sim.Output();
    const std::string simAddress = "127.0.0.1:" + std::to_string(simPort);
    for (const std::string& taken : {address, simAddress}) {
        Program again({ARBOLADA_SOCIAL_SIM_PATH, "--listen", taken, "--users", SAMPLE_USERS});
        EXPECT_EQ(again.Finish(10), 1) << again.Output();
        EXPECT_EQ(Lines(again.Output()), 1) << again.Output();
        EXPECT_NE(again.Output().find("cannot listen on " + taken), std::string::npos)
            << again.Output();
    }
}

// What the game prints at its default level is what a player or developer needs: no list of
// quality levels, no loading steps (those show with log.level=detail); without a display it
// says so in one line and stops, and without a sound card it says so in one line of its own.
TEST_F(Programs, TheGamePrintsWhatAPersonNeedsAndOneLineForAMissingDevice) {
    std::ofstream(dir_ / "menu.txt") << "wait-until-shown mainMenu 30\nquit\n";
    const std::string data = (dir_ / "data").string(), script = (dir_ / "menu.txt").string();
    const std::vector<std::string> steps = {"0Fastest", "5Fantastic", "InitializeLevelAsync1",
                                            "Setting the base location of the content packages"};

    Program quiet(
        {ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data, "--script", script});
    EXPECT_EQ(quiet.Finish(60), 0) << quiet.Output();
    EXPECT_NE(quiet.Output().find("loading sd"), std::string::npos) << quiet.Output();
    for (const std::string& step : steps)
        EXPECT_EQ(quiet.Output().find(step), std::string::npos) << step << "\n" << quiet.Output();

    Program detailed({ARBOLADA_PROGRAM, "--headless", "--fast", "--data-dir", data, "--set",
                      "log.level=detail", "--script", script});
    EXPECT_EQ(detailed.Finish(60), 0) << detailed.Output();
    for (const std::string& step : steps)
        EXPECT_NE(detailed.Output().find(step), std::string::npos) << step;

    Program noDisplay({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                       "SDL_VIDEODRIVER", ARBOLADA_PROGRAM, "--data-dir", data, "--script",
                       script});
    EXPECT_EQ(noDisplay.Finish(30), 1) << noDisplay.Output();
    EXPECT_NE(noDisplay.Output().find("arbolada: no display to open the window on"),
              std::string::npos)
        << noDisplay.Output();
    EXPECT_EQ(noDisplay.Output().find("Application ending"), std::string::npos);

    // A window on a virtual display, the sound asked of ALSA for a device that is not there.
    // (In the sanitizer tree the leak check stays off for this run: the window's system
    // libraries, D-Bus under SDL, keep an allocation to the end that is none of ours.)
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
    }
    Program noSound({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=alsa",
                     "AUDIODEV=arbolada-no-such-card", "xvfb-run", "-a", ARBOLADA_PROGRAM,
                     "--data-dir", data, "--script", script});
    EXPECT_EQ(noSound.Finish(60), 0) << noSound.Output();
    EXPECT_EQ(noSound.Output().find("ALSA lib"), std::string::npos) << noSound.Output();
    const std::string said = "no sound device, the game plays without sound";
    const std::size_t at = noSound.Output().find(said);
    EXPECT_NE(at, std::string::npos) << noSound.Output();
    EXPECT_EQ(noSound.Output().find(said, at + 1), std::string::npos) << "said once";
}

}  // namespace
