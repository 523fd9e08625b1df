// game/shell/game_controller.h — the main menu controller: switches between the main menu,
// the settings, the credits, the loading screen and the game, plays the matching music, handles
// the back key and the settings' sound toggles; told by the session about finished games.
//
// Every screen change goes through ActivateOnly, so only one screen (with its background) is
// shown at a time. Entering a game shows the loading screen for `tiempoParaCargando` seconds,
// then shows the session object (`juegos`), waits for it to have set itself up, and switches to
// the game's user interface; leaving is always ClickBackToMain, which also restores the time
// scale and the menu music. The back key pauses a game and quits on a menu.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace game {

class Games;
class SessionManager;
class SocialController;

class GameController : public engine::Component {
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
    void OnHideGame(bool isGameShown);

    // The best score has been stored on the social network (and, before the connection-error
    // notice, when reading it failed). Does nothing.
    void MejorPuntajeGuardado() {}
    // Reading the social network's score failed. FIXME: show the connection-error notice.
    void ErrorConexionCargandoPuntajes() {}
    // The social gateway; null until one second after start-up.
    SocialController* SoController() const { return soController_.get(); }

    // The best score rose at this game over. FIXME: publish it to the social network.
    void PublicNewBestScore();
    // A game ended with the record's `actualScore`. FIXME: post it to the backend and hand the
    // trees earned to `Games::ShowTreesEarned`.
    void PublicGameScore();

    // Hides every screen and the game, then shows `objects`.
    void ActivateOnly(std::initializer_list<engine::GameObject*> objects);

private:
    void CheckSoundButtonsState();
    engine::Task EnterGame();
    engine::Task CreateSocialController();

    std::unique_ptr<SocialController> soController_;
};

}  // namespace game
