// game/social/social_controller.h — the game's single gateway to the social network and its
// single producer of the tweet address.
//
// `SocialController` initialises the social network's client at start-up and checks whether a
// session is already open; runs the interactive login (read permissions, then the publish
// permission); reads the player's profile into a registration payload for the accounts; keeps
// the best score stored on the social network in step with the device's; loads the game's
// scores of the player and friends and their profile pictures; and opens the feed-share dialog
// and the tweet page. It is a plain object: its host (`GameController`) creates the one instance
// and runs its timed tasks, and hands it to its log-in listener (`SessionManager`). Everything
// happens on the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/task.h"
#include "engine/render/sprite.h"
#include "engine/social/facebook_client.h"
#include "game/service/parcial_user_con_fn.h"
#include "game/service/user.h"
#include "game/social/social_host.h"

namespace engine {
class Settings;
}

namespace game {

// The installation's social settings (see engine/app/settings.cpp for keys and defaults).
struct SocialSettings {
    std::string APP_ID;
    std::string graphUrl;
    // The tweet intent's full address, path "/intent/tweet" included.
    std::string TWITTER_ADDRESS;
    std::string landingPage;
    std::string sharePicture;
    std::string gameShortLink;
    std::string storeShortLink;
};

class SocialController {
public:
    static constexpr const char* TWEET_LANGUAGE = "es";
    static constexpr const char* SHARE_TEXT = "Supera mi puntaje y regala un árbol al planeta ";

    // Reads the social settings and installs the social network's client with them, its
    // session kept in `dataDir`. Call once at start-up, before the controller is created.
    static void Configure(const engine::Settings& settings, const std::filesystem::path& dataDir);
    static const SocialSettings& Settings();

    // Set while a read or write of the player's score on the social network is in flight.
    static bool savingScore;
    // Set from LogOut until the client reports that no session is open.
    bool logingOut = false;

    // Stores both owners and clears `savingScore` and the start-up check's flag.
    SocialController(SocialHost* callback, SocialLoginListener* loginCallback);

    // True while the start-up login check runs.
    static bool isCheckingLogin();
    // Logged in, with a token that holds "publish_actions".
    bool IsLoggedInWithPermissions() const;
    // The token's user id; empty text without a token.
    std::string GetLoginID() const;
    // The session's access token, for the lookup by Facebook id that gives a service session;
    // "" when logged out.
    std::string GetLoginToken() const;
    // The logged-in user's profile as a registration payload; absent until read.
    static const std::optional<ParcialUserConFN>& GetLoginUser();

    // Start-up: initialises the client and checks for an open session.
    void Activate();
    // The interactive login, reported through the log-in listener's SocialLoginResult.
    void Login();
    // Reads the user's profile into the login user, then calls `Terminado`.
    void ObtenerDatosUser(std::function<void()> Terminado);
    // Brings the social network's score and the local best score in step.
    void SaveBestScoreIfLowerIsThere();
    // Writes `score` as the player's score on the social network.
    void SaveScore(std::int32_t score);
    // Closes the session and waits until it is closed.
    void LogOut();
    // Loads the game's scores of the player and friends; absent on failure; not called at all
    // while `savingScore` is set.
    void LoadGameScores(std::function<void(std::optional<std::vector<User>>)> usersDescargados);
    // A timed task: loads the user's square picture as a 50×50 sprite. A failed picture calls
    // nothing, so the row keeps the picture it had.
    engine::Task LoadPicture(std::string id, std::function<void(engine::SpritePtr)> Imagen);
    // Opens the feed-share dialog; `puntaje` is not used.
    void ShareOnFB(std::int32_t puntaje);
    // Opens the tweet page in the system browser; `puntaje` is not used.
    void ShareOnTwitter(std::int32_t puntaje);

    // True when `queryWhere` holds `key` with a present value whose text form is not empty.
    static bool TheresSomethingInKey(const nlohmann::json& queryWhere, const std::string& key);

private:
    void InitCallback();
    void OnHideGame(bool isGameShown);
    void StartCheckLogin();
    engine::Task WaitAndCheckLogin();
    engine::Task CheckLoggedOut();
    void PublishCallback(const engine::FacebookResult& result);
    void ObtenerUserPuntajeCallback(const engine::FacebookResult& result);
    void FBShareCallback(const engine::FacebookResult& result);

    SocialHost* callback_;
    SocialLoginListener* loginCallback_;
    static bool checkingLogin;
    static std::optional<ParcialUserConFN> loginUser;
};

}  // namespace game
