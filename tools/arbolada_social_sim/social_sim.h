// tools/arbolada_social_sim/social_sim.h — the local emulation of the social network.
//
// Plain HTTP on loopback, in the social network's own public protocol, so the game's client
// needs no special case for it:
//   GET  /dialog/oauth          the login page (pick a user, tick permissions, continue/cancel)
//   POST /dialog/oauth          the page's answer: a redirect to the app's receiver with a code
//   POST /oauth/access_token    code + PKCE verifier → access token
//   GET  /me?fields=…           the user's profile fields
//   GET  /me/permissions        the permissions granted to the game
//   POST /me/permissions        with method=delete: revokes the game's access (all tokens)
//   GET|POST /me/scores         the user's own score; POST needs "publish_actions"
//   GET  /APP_ID/scores         the user's and (with "user_friends") the friends' scores
//   GET  /ID/picture            a redirect to a generated PNG (redirect=false: its address)
//   GET|POST /dialog/feed       the share page and its answer (recorded, see GET /shares)
//   GET  /debug_token?input_token=T   who T belongs to and which app it was issued to; asked
//                               with the app's own token, APP_ID|APP_SECRET
// A request's token is read from "Authorization: Bearer TOKEN" or from access_token. The
// token exchange, the Graph requests and the pictures may be read by a page from the origin
// of a registered redirect (CORS, with a preflight for the Authorization header); any other
// origin gets no such permission.
// Users come from a JSON file with the Graph's field names; scores, grants and tokens live in
// SQLite (a file, or memory). Every handler takes one lock: the emulation serves a few
// players, not a crowd.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/result.h"

namespace tools {

// The emulation's app secret unless told another (--app-secret).
inline constexpr const char* DEFAULT_APP_SECRET = "arbolada-local-app-secret";

struct SocialSimSettings {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8444;  // 0 picks a free port
    std::string usersFile;      // {"users":[{"id":…,"first_name":…,…}]}
    std::string appId = "1500000000000001";
    // The app's secret, which with its id makes the app's own token (appId + "|" + appSecret)
    // that a backend brings to ask /debug_token. A local emulation's, for local use only.
    std::string appSecret = DEFAULT_APP_SECRET;
    std::string dbFile;          // empty: scores, grants and tokens in memory
    bool handleSignals = false;  // stop gracefully on SIGTERM/SIGINT (the program)
    // Redirect addresses the application may name besides the desktop flow's loopback receiver
    // (http://127.0.0.1:PORT/ or http://localhost:PORT/): each matched exactly, as a real
    // identity provider matches its registered ones (the page's callback). Their origins are
    // the pages allowed to call the emulation from a browser.
    std::vector<std::string> redirects = {};
};

class SocialSimImpl;

class SocialSim {
public:
    explicit SocialSim(SocialSimSettings settings);
    ~SocialSim();
    SocialSim(const SocialSim&) = delete;
    SocialSim& operator=(const SocialSim&) = delete;

    // Reads the users, opens the scores and binds the port; fails with the reason when any does.
    engine::Result<void> Start();
    // Serves on a thread of its own until Stop() or destruction (for tests).
    void RunInBackground();
    // Serves on the calling thread until a signal or Stop() (for the program).
    void Run();
    void Stop();
    std::uint16_t Port() const;
    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const;

private:
    std::unique_ptr<SocialSimImpl> impl_;
};

}  // namespace tools
