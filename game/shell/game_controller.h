// game/shell/game_controller.h — the main menu controller: switches between the main menu,
// the settings, the credits, the loading screen and the game, plays the matching music, handles
// the back key and the settings' sound toggles; told by the session about finished games.
//
// Every screen change goes through ActivateOnly, so only one screen (with its background) is
// shown at a time. Entering a game shows the loading screen for `tiempoParaCargando` seconds,
// then shows the session object (`juegos`), waits for it to have set itself up, and switches to
// the game's user interface; leaving is always ClickBackToMain, which also restores the time
// scale and the menu music. The back key pauses a game (at its game over it leads to the menu),
// does nothing on the loading screen and quits on a menu.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/render/sprite.h"
#include "game/leaderboard/friends_source.h"
#include "game/service/user.h"
#include "game/session/game_score_listener.h"
#include "game/social/social_host.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace game {

class Games;
class SessionManager;
class SocialController;
class TabManager;

class GameController : public engine::Component,
                       public GameScoreListener,
                       public SocialHost,
                       public FriendsSource {
public:
    static constexpr const char* ACTIVADO = "SI";
    static constexpr const char* DESACTIVADO = "NO";

    // Scene references.
    engine::GameObject* BG_MenuPrincipalUI = nullptr;
    engine::GameObject* BG_GamesUI = nullptr;
    engine::GameObject* mainMenu = nullptr;
    engine::GameObject* mainMenuBG = nullptr;
    engine::GameObject* settings = nullptr;
    engine::GameObject* settingsBG = nullptr;
    engine::GameObject* leaderboards = nullptr;
    engine::GameObject* leaderboardsBG = nullptr;
    engine::GameObject* creditos = nullptr;
    engine::GameObject* creditosBG = nullptr;
    engine::GameObject* cargando = nullptr;
    engine::GameObject* cargandoBG = nullptr;
    Games* juegos = nullptr;
    engine::GameObject* juegosUI = nullptr;
    engine::Text* musicState = nullptr;
    engine::Text* fxState = nullptr;
    // The session manager on the same object (looked up when created if the scene sets none).
    SessionManager* session = nullptr;

    // Seconds the loading screen stays before the game is shown (in two halves).
    float tiempoParaCargando = 5.0f;

    // The game is on screen (false while the social network's pages cover it).
    static bool gameVisible;
    // A game is entered (from the end of entering until ClickBackToMain).
    static bool isPlaying;

    GameController();
    ~GameController() override;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
    // Sent to the background (a page hidden behind another tab): a game pauses as at the back
    // key, so coming back finds the pause panel and not a micro-game running on.
    void OnApplicationPause(bool paused) override;

    // Back to the main menu (the buttons of every other screen, and start-up).
    void ClickBackToMain();
    void ClickSettings();
    void ClickSettingsMusic();
    void ClickSettingsFX();
    void ClickCredits();
    // Enters a game through the loading screen.
    void StartGame();
    // The social network's pages cover (false) or uncover (true) the game: freezes or resumes
    // the game clock.
    void OnHideGame(bool isGameShown) override;

    // The social controller's timed tasks are this component's.
    engine::Component& SocialTaskOwner() override { return *this; }

    // The social gateway; null until one second after start-up.
    SocialController* SoController() const { return soController_.get(); }

    // --- The social half (game_controller_social.cpp): scores online, shares, leaderboards ---

    // Scene settings: the leaderboard screen's tabs, the notice shown when the social
    // network's score cannot be read, and how long it stays.
    TabManager* leaderboardsTabManager = nullptr;
    engine::GameObject* feedback_error_conexion = nullptr;
    float tiempoFeedbackConexion = 3.0f;

    // The best score rose at this game over: brings the social network's score in step when a
    // session with the publish permission is open.
    void PublicNewBestScore() override;
    // A game ended with the record's `actualScore`: posts it to the service when the player has
    // an account; the trees it grants reach PuntajeActualizado. A report refused for an expired
    // session goes once more after the background log-in.
    void PublicGameScore() override;
    // The service's answer to the score: adds the trees to the account's medals (the record is
    // not saved here) and shows them on the game-over panel.
    void PuntajeActualizado(std::int32_t arbolesMedallas, std::optional<std::string> error);
    // The best score is stored on the social network (also called before the connection
    // notice when reading it failed). Does nothing.
    void MejorPuntajeGuardado() override {}
    // Reading the social network's score failed: shows the connection notice for
    // `tiempoFeedbackConexion` seconds.
    void ErrorConexionCargandoPuntajes() override;
    // Hides the connection notice (a call by name scheduled by ErrorConexionCargandoPuntajes).
    void FinFeedbackConexion();

private:
    enum class ScoreRetry { ONCE, NONE };
    void SendGameScore(std::int32_t userId, std::int64_t score, ScoreRetry retry);

public:
    // Opens the leaderboard screen (the menu's button); with an account, on the friends tab and
    // with the own-clan tab captioned "Crear" or "Mi Clan".
    void ClickToLeaderboards();
    // The share buttons: the feed dialog and the tweet page.
    void ShareOnFB();
    void ShareOnTwitter();
    // Logged in on the social network with the publish permission.
    bool ConnectedToFB() const override;
    // The game's scores of the player and the friends; absent on failure; never answered while
    // a score save is in flight.
    void LoadFriendsScores(
        std::function<void(std::optional<std::vector<User>>)> usersDescargados) override;
    // `load`: starts loading `id`'s picture as a task owned by `g` (a list row), which gets the
    // sprite when one arrives; else stops every task of `g` (the row's previous load).
    void LoadPicture(bool load, engine::Component& g, const std::string& id,
                     std::function<void(engine::SpritePtr)> img) override;

    // Hides every screen and the game, then shows `objects`.
    void ActivateOnly(std::initializer_list<engine::GameObject*> objects);

private:
    void RegisterSocialCalls();
    void CheckSoundButtonsState();
    engine::Task EnterGame();
    engine::Task CreateSocialController();

    std::unique_ptr<SocialController> soController_;
};

}  // namespace game
