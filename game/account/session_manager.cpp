#include "game/account/session_manager.h"

#include "engine/core/log.h"

namespace game {

void SessionManager::SocialLoginResult(bool worked) {
    lastSocialLoginResult = worked;
    engine::Log::Info(worked ? "SocialLoginResult: true" : "SocialLoginResult: false");
}

void SessionManager::StartedSocialLogin() {
    ++startedSocialLogins;
    engine::Log::Info("StartedSocialLogin");
}

void SessionManager::SocialLoggedOut() {
    ++socialLogouts;
    engine::Log::Info("SocialLoggedOut");
}

}  // namespace game
