/*
 * Brings up the services an online game test talks to and points the game's clients at them. The
 * order matters: the emulation's address goes into both the server's arguments and the game's
 * settings, and the server's port into the service address. A failed step reports to the test and
 * returns early, leaving ready_ false, so a test must check Ready() first. The destructor resets
 * the process-wide clients.
 */
#include "tests/support/online_world.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "engine/base/log.h"
#include "game/service/client/web_service.h"
#include "game/social/social_controller.h"

namespace test_support {

// Must run inside a test, because the folder name uses the current test's name; the process id
// keeps parallel runs apart.
OnlineWorld::OnlineWorld(const OnlineWorldOptions& options) {
    dataDir_ = std::filesystem::temp_directory_path() /
               (options.folderPrefix + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);

    std::vector<std::string> socialLines;
    if (options.social) {
        tools::SocialSimSettings sim;
        // Port 0 asks the system for a free port, so the address is read only after Start has
        // succeeded.
        sim.port = 0;
        if (options.socialUsers) {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the emulation is given its path.
            std::ofstream(dataDir_ / "users.json") << *options.socialUsers;
            sim.usersFile = (dataDir_ / "users.json").string();
        } else {
            sim.usersFile = options.socialUsersFile;
        }
        if (options.socialDatabase) sim.dbFile = (dataDir_ / "social.db").string();
        social_ = std::make_unique<tools::SocialSim>(sim);
        if (const engine::Result<void> started = social_->Start(); !started) {
            ADD_FAILURE() << "the social emulation did not start: " << started.error;
            return;
        }
        social_->RunInBackground();
        // The paths below are appended without a separator, so this address has to end in a slash.
        const std::string base = social_->BaseUrl();
        for (const std::string& s :
             {"social.graph_url=" + base, "social.dialog_url=" + base + "dialog/oauth",
              "social.token_url=" + base + "oauth/access_token",
              "social.feed_url=" + base + "dialog/feed"})
            socialLines.push_back(s);
    }

    database_ = std::make_unique<server_test::TestDatabase>(server_test::Engine::SQLITE);
    // The game's own client holds its player's session, as against the service as shipped.
    std::vector<std::string> args{"--set", "access_log=off", "--set", "auth=required"};
    // The service asks the same emulation whose access tokens the game brings, in the name of
    // the emulation's app.
    if (social_) {
        // The token is the app id and secret joined by "|". `sim` keeps its default appId, so a
        // default-made settings object yields the same id.
        args.insert(args.end(),
                    {"--set", "social.graph_url=" + social_->BaseUrl(), "--set",
                     std::string("social.app_token=") + tools::SocialSimSettings{}.appId + "|" +
                         tools::DEFAULT_APP_SECRET});
    }
    for (const std::string& s : options.serverSettings) {
        args.push_back("--set");
        args.push_back(s);
    }
    server_ = std::make_unique<server_test::ServerProcess>(database_->Url(), args);
    if (!server_->Running()) {
        ADD_FAILURE() << "arbolada-server did not start";
        return;
    }
    serviceUrl_ =
        "https://localhost:" + std::to_string(server_->Port()) + "/VIVERERIDADIREDIVE/Services/";
    // The lines are applied in this order: service, social, then the test's own settings. The
    // certificate file lets the client verify the server's HTTPS connection.
    std::vector<std::string> lines{"service.url=" + serviceUrl_,
                                   "service.ca=" + server_test::Certificate().certFile};
    lines.insert(lines.end(), socialLines.begin(), socialLines.end());

    lines.insert(lines.end(), options.settings.begin(), options.settings.end());
    for (const std::string& line : lines) {
        // The first rejected line ends the setup before either client is configured.
        if (const auto set = settings_.Set(line); !set) {
            ADD_FAILURE() << line << ": " << set.error;
            return;
        }
    }
    // The service client gets its address before the session in the data folder is resumed.
    game::WebService::Configure(settings_);
    game::WebService::ResumeSessionIn(dataDir_);
    if (options.social) {
        game::SocialController::Configure(settings_, dataDir_);
        socialConfigured_ = true;
    }
    ready_ = true;
}

// Also runs after an early return, so it checks what was set up: the social controller is reset
// only if it was configured here. After the body, members go in reverse order of declaration, so
// server_ ends before the database_ it uses.
OnlineWorld::~OnlineWorld() {
    if (social_) social_->Stop();
    game::WebService::Configure(engine::Settings());
    if (socialConfigured_) game::SocialController::Configure(engine::Settings(), dataDir_);
    std::filesystem::remove_all(dataDir_);
}

// Each part is quoted as one shell word, so an argument "a b" arrives whole. The redirection is
// added outside the quotes for the shell to act on, and drops the client's error output.
CommandRun RunClient(const std::string& program, const std::string& url,
                     const std::vector<std::string>& args) {
    std::string command = ShellQuoted(program) + " --url " + ShellQuoted(url) + " --ca " +
                          ShellQuoted(server_test::Certificate().certFile);
    for (const std::string& arg : args)
        command += " " + ShellQuoted(arg);
    return RunCommand(command + " 2>/dev/null");
}

}  // namespace test_support
