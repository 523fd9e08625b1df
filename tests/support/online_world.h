// tests/support/online_world.h — the online side of a game test, set up in one place: a real
// arbolada-server on a temporary SQLite file, the social network's emulation in this process
// (unless a test needs none), the game's settings wired to both, and a data folder of the
// test's own. Destroying it stops both and puts the service and social settings back to their
// defaults, so the next test starts clean.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings/settings.h"
#include "tests/support/command_run.h"
#include "tests/support/server_process.h"
#include "tools/arbolada_social_sim/social_sim.h"

namespace test_support {

struct OnlineWorldOptions {
    // The data folder is <temp>/<folderPrefix><pid>_<test name>.
    std::string folderPrefix = "arbolada_online_";
    // Server settings (KEY=VALUE) beside access_log=off.
    std::vector<std::string> serverSettings;
    // Run the social network's emulation and configure the social controller for it.
    bool social = true;
    // The emulation's users as JSON text, written to users.json in the data folder; absent, the
    // file `socialUsersFile` is used as it is.
    std::optional<std::string> socialUsers;
    std::string socialUsersFile;
    // Keep the emulation's own data in social.db in the data folder (else in memory).
    bool socialDatabase = true;
    // Further game settings (KEY=VALUE), set after the service and social addresses.
    std::vector<std::string> settings;
};

class OnlineWorld {
public:
    explicit OnlineWorld(const OnlineWorldOptions& options);
    ~OnlineWorld();
    OnlineWorld(const OnlineWorld&) = delete;
    OnlineWorld& operator=(const OnlineWorld&) = delete;

    // The server and the emulation started (a failure has been reported to the test).
    bool Ready() const { return ready_; }
    const std::filesystem::path& DataDir() const { return dataDir_; }
    // The service's base address, as the game's settings hold it.
    const std::string& ServiceUrl() const { return serviceUrl_; }
    // The game's settings for this world (already given to the service and social clients).
    const engine::Settings& Settings() const { return settings_; }
    // Null once StopServer ran.
    server_test::ServerProcess* Server() { return server_.get(); }
    const server_test::ServerProcess* Server() const { return server_.get(); }
    // Null without the emulation.
    tools::SocialSim* Social() { return social_.get(); }
    // Ends the server: later requests fail as with no network.
    void StopServer() { server_.reset(); }

private:
    bool ready_ = false;
    bool socialConfigured_ = false;
    std::filesystem::path dataDir_;
    std::string serviceUrl_;
    engine::Settings settings_;
    std::unique_ptr<server_test::TestDatabase> database_;
    std::unique_ptr<server_test::ServerProcess> server_;
    std::unique_ptr<tools::SocialSim> social_;
};

// One run of arbolada-client (`program`) against the service at `url`: its exit status and
// what it printed on standard output.
CommandRun RunClient(const std::string& program, const std::string& url,
                     const std::vector<std::string>& args);

}  // namespace test_support
