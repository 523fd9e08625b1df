// game/social/social_host.h — what the social controller needs from the ones that own it.
//
// `SocialController` is a plain object: its host (the main menu controller in the game) runs
// its timed tasks, freezes the game while the social network's pages cover it and hears how
// the score on the social network went; its log-in listener (the session manager) hears how
// each log-in and log-out ended. The social library owns these interfaces, so it depends on
// neither of them.
#pragma once

namespace engine {
class Component;
}

namespace game {

class SocialHost {
public:
    virtual ~SocialHost() = default;

    // The component whose timed tasks the controller's waits are (they end with it).
    virtual engine::Component& SocialTaskOwner() = 0;
    // The social network's pages cover (false) or uncover (true) the game.
    virtual void OnHideGame(bool isGameShown) = 0;
    // The best score is stored on the social network.
    virtual void MejorPuntajeGuardado() = 0;
    // Reading the social network's score failed.
    virtual void ErrorConexionCargandoPuntajes() = 0;
};

class SocialLoginListener {
public:
    virtual ~SocialLoginListener() = default;

    // An interactive log-in began.
    virtual void StartedSocialLogin() = 0;
    // Once per log-in attempt and once at start-up: `worked` when logged in.
    virtual void SocialLoginResult(bool worked) = 0;
    // A log-out has completed.
    virtual void SocialLoggedOut() = 0;
};

}  // namespace game
