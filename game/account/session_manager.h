// game/account/session_manager.h — the session manager: decides who the player is on the
// backend service and reacts to the social network's login results.
//
// FIXME: only the entry points the social controller calls exist so far (their first form:
// they log what they were told and keep it for the screens to come); the forms, the service
// log-in, the account association and the periodic refresh are still missing.
#pragma once

#include <optional>

#include "engine/core/component.h"

namespace game {

class SocialController;

class SessionManager : public engine::Component {
public:
    // The social controller; set by the main menu controller when it creates it.
    SocialController* SoController = nullptr;

    // Outcome of the start-up check or of an interactive login: true when a usable session
    // exists.
    void SocialLoginResult(bool worked);
    // An interactive social login has begun.
    void StartedSocialLogin();
    // A social logout has completed.
    void SocialLoggedOut();

    // What the social controller last reported (absent before its first report), and how many
    // logins began and logouts completed, for the screens that show the login state.
    std::optional<bool> lastSocialLoginResult;
    int startedSocialLogins = 0;
    int socialLogouts = 0;
};

}  // namespace game
