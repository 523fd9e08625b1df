// engine/social/facebook_client.h — the social network's client: login, the access token,
// Graph requests and the feed-share dialog, all answered on the main thread.
//
// The client speaks the social network's public protocol to addresses from the settings (by
// default the local emulation `arbolada-social-sim`):
// - Login is the OAuth 2.0 flow for installed applications: the login dialog opens in the
//   system browser (UrlOpener) with the application id, the permissions asked for, a fresh
//   `state` and a PKCE S256 challenge, and redirects to a one-shot receiver on 127.0.0.1 at a
//   free port. The code that comes back is exchanged at the token address with the verifier;
//   then the granted permissions are read. An answer whose state is not the login's is refused.
//   A person who cancels, denies or lets the dialog time out gets an answer with no error and
//   no session, as the social network's own clients do; an error text means a transport or
//   protocol failure.
// - In the browser build a dialog opens in a window of its own (the login in a pop-up, a share
//   in a new tab; facebook_page_web.h) that cannot reach the game's page, and comes back to the
//   page's own callback (dialog_done.html), which takes the answer out of the address bar and
//   hands it to the game; closing the window ends the dialog as cancelled. The log-in's second
//   step goes on in the same window. Where the browser refuses the pop-up, the game's own tab
//   goes to the login dialog, and the page that comes back finishes the log-in in Init().
// - While a dialog is open the hide-game handler is told `false` (the page covers the game),
//   and `true` once the dialog has ended, whatever the outcome.
// - The access token survives a restart in a file of the data directory that only its owner
//   may read (in a page, the browser's storage of the page's origin). Requests carry it in the
//   Authorization header, never in an address. Init() checks a stored token with a permissions
//   request and drops one the other side refuses. The token is never logged, shown, or put in an
//   error text.
// - Graph requests take a path relative to the Graph address ("me/scores") or an absolute
//   address. A Graph error body, a status other than 200, a transport failure or a time-out is
//   an error text. A request for a profile picture ("…/picture") also carries the decoded
//   texture (PNG or JPEG).
//
// Every answer reaches its handler through the runtime's main-thread queue, once. Handlers of
// work still pending when the client is destroyed are never called.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/result.h"
#include "engine/core/clock.h"
#include "engine/render/sprite.h"

namespace engine {

// Installation settings of the client; the defaults point at the local emulation.
struct FacebookSettings {
    std::string appId = "1500000000000001";
    // Graph requests go below this address (ends with "/").
    std::string graphUrl = "http://127.0.0.1:8444/";
    std::string dialogUrl = "http://127.0.0.1:8444/dialog/oauth";
    std::string tokenUrl = "http://127.0.0.1:8444/oauth/access_token";
    std::string feedUrl = "http://127.0.0.1:8444/dialog/feed";
    // A dialog nobody answers ends as cancelled after this many seconds of real time.
    double dialogTimeoutSeconds = 120;
    // Where the access token is kept between runs; empty: only in memory.
    std::filesystem::path tokenFile;
};

// The session's access token.
struct FacebookAccessToken {
    std::string userId;
    std::vector<std::string> permissions;  // as granted, in the other side's order
    bool Has(const std::string& permission) const;
    // The bearer token itself, for the game's own service only: it asks the network whose token
    // it is before it gives the player a session. Never logged, never kept elsewhere.
    const std::string& SecretForOwnService() const { return secret_; }

private:
    friend class FacebookClient;
    std::string secret_;  // the bearer token itself; leaves the client only for our service
};

// The answer to a request: an error text (absent when none), the raw answer text, the answer
// parsed as JSON (null when it is not JSON), and the texture of a picture request.
struct FacebookResult {
    std::optional<std::string> error;
    std::string rawResult;
    nlohmann::json resultDictionary;
    TexturePtr texture;
};

using FacebookHandler = std::function<void(const FacebookResult&)>;

enum class GraphMethod { Get, Post };

// What the feed-share dialog shows.
struct FeedShareContent {
    std::string toId;
    std::string link;
    std::string linkName;
    std::string linkCaption;
    std::string linkDescription;
    std::string picture;
    std::string mediaSource;
};

// The client is outside work for the runtime only so that it is looked at once per frame while
// a dialog is open: a page that waits for a person is never work in flight, so the fixed clock
// does not wait for it.
class FacebookClient : public OutsideWork {
public:
    explicit FacebookClient(FacebookSettings settings = {});
    ~FacebookClient() override;
    FacebookClient(const FacebookClient&) = delete;
    FacebookClient& operator=(const FacebookClient&) = delete;

    // The client the game uses; created with default settings on first use.
    static FacebookClient& Current();
    // Replaces the current client (at start-up with the settings, or in a test).
    static void Install(std::unique_ptr<FacebookClient> client);

    const FacebookSettings& Settings() const { return settings_; }

    // Reads a stored token and checks it with the other side, then calls `onInitComplete`.
    // `onHideGame` is told false when a dialog covers the game and true when it is gone.
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame);
    bool IsInitialized() const { return initialized_; }
    // The application came to the front (counted by the other side's statistics; a no-op here).
    void ActivateApp() {}

    // Opens the login dialog asking for `permissions`; the answer comes once the dialog ends.
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  FacebookHandler handler);
    // The second step, for publishing; its grant adds to the earlier ones.
    void LogInWithPublishPermissions(const std::vector<std::string>& permissions,
                                     FacebookHandler handler);
    // Drops the session and the stored token at once.
    void LogOut();
    bool IsLoggedIn() const { return token_.has_value(); }
    // The session's token, or null when no session is open.
    const FacebookAccessToken* CurrentAccessToken() const { return token_ ? &*token_ : nullptr; }

    // A Graph request; `form` holds the form fields of a POST (or extra query keys of a GET).
    void API(const std::string& pathOrAddress, GraphMethod method, FacebookHandler handler,
             const std::map<std::string, std::string>& form = {});

    // Opens the feed-share dialog; the answer carries what the other side sent back.
    void FeedShare(const FeedShareContent& content, FacebookHandler handler);

    // True while a dialog waits for the person (login or share).
    bool DialogOpen() const;

    // OutsideWork: nothing is ever in flight; Pump takes a dialog's answer when it has come.
    bool HasWorkInFlight() const override { return false; }
    void Pump(double maxWaitSeconds) override;

    struct Impl;

private:
    void WatchDialog();
    void LogIn(const std::vector<std::string>& permissions, FacebookHandler handler);
    // The dialog's answer (its query; nothing when it was closed) checked against the login's
    // `state`, its code exchanged with `verifier`, then who logged in and what was granted.
    void FinishLogIn(std::optional<std::string> rawQuery, const std::string& state,
                     const std::string& verifier, const std::string& redirect,
                     std::function<void(const FacebookResult&)> end);

    FacebookSettings settings_;
    bool initialized_ = false;
    std::optional<FacebookAccessToken> token_;
    std::unique_ptr<Impl> impl_;
};

// The person in front of the system browser, for headless runs: answers the page last opened
// (a login dialog or a feed dialog of the local emulation) as that person would.
// `userId` picks the emulated user; a login grants what was asked except `denied`. With
// `userId` "cancel" the person presses the page's cancel button. Blocks until the page's
// answer has reached the game's receiver.
Result<void> AnswerBrowserPage(const std::string& url, const std::string& userId,
                               const std::vector<std::string>& denied);

}  // namespace engine
