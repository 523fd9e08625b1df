#pragma once
// Test support for the clan tabs: a real arbolada-server on a temporary SQLite file, other
// players made with arbolada-client, and a headless scene holding the two clan pages, their
// popups, the shared dialog and two tab buttons (`VerTabClanes`, `VerTabMiClan`) that show a
// page and open it as the leaderboard's tabs do.

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/app/test_driver.h"
#include "engine/base/result.h"
#include "game/scenes/clan_screens.h"
#include "game/service/user.h"
#include "tests/support/online_world.h"
#include "tests/support/server_process.h"

namespace game::testing {

// What arbolada-client printed: {"result":…,"error":…}.
struct ClientAnswer {
    nlohmann::json result;
    nlohmann::json error;
    int status = -1;
};

class ClanHarness {
public:
    ClanHarness();
    ~ClanHarness();

    bool Ready() const { return world_.Ready() && world_.Server() != nullptr; }
    // Ends the server: later requests fail as with no network.
    void StopServer() { world_.StopServer(); }

    // Runs one arbolada-client operation against the test server, with the session of the
    // player AS (one made by Player) when AS is not 0: the service requires sessions.
    ClientAnswer Client(const std::vector<std::string>& args, int as = 0) const;
    // Registers a player and logs them in; returns the service's record.
    User Player(const std::string& nombre, const std::string& apellido);
    // A clan owned by `owner`, created through the client; returns its id.
    int Clan(const std::string& nombre, const std::string& tag, int owner,
             const std::string& descripcion = "Plantamos juntos");
    // `user` asks to join and the request is accepted; returns nothing useful.
    void Join(int userId, int clanId);
    // The request id of `userId` to `clanId`, or -1.
    int RequestOf(int userId, int clanId) const;

    // Builds the scene with `player` logged in (none: no account) and runs a frame.
    void Start(const std::optional<User>& player);
    // The game holds the session of USER_ID (made by Player), as after their log-in; 0: none.
    void ActAs(int userId);
    // The logged-in player's record as the game holds it.
    User& Me();

    engine::TestDriver& driver() { return *driver_; }
    ClanScreens screens;

    // Test steps that fail the test with the driver's error text.
    void Click(std::string_view path);
    void Type(std::string_view path, std::string_view text);
    std::string Text(std::string_view path);
    // Runs frames until `path` reads `text` (or a few seconds went by); returns what it read.
    std::string WaitText(std::string_view path, std::string_view text);
    bool WaitShown(std::string_view path, bool shown = true);
    // Presses yes or no on the shared dialog once it shows `question`.
    void Answer(const std::string& question, bool yes);
    // Draws the screen as it is now into a PNG of the screen size; returns an error text.
    engine::Result<void> Screenshot(const std::string& path);
    // The names the live rows of a list show, in row order.
    std::vector<std::string> RowTexts(std::string_view list, std::string_view label);

private:
    test_support::OnlineWorld world_;
    std::unique_ptr<engine::TestDriver> driver_;
    std::string url_;
    int players_ = 0;
    // The session file of each player made by Player (arbolada-client --session), and the
    // owner of each clan made by Clan.
    std::map<int, std::filesystem::path> sessions_;
    std::map<int, int> owners_;
};

}  // namespace game::testing
