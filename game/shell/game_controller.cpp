/*
 * Moves the player between the menu screens, the loading screen and the game, and reacts to the
 * back key and to the application's pause. Awake ends on the main menu and starts a delayed task
 * that creates the social controller. StartGame shows the loading screen and leaves the rest to
 * the EnterGame task, which sets isPlaying as its last step; ClickBackToMain clears it. That flag
 * decides whether the back key pauses or quits, and whether going to the background pauses the
 * game.
 */
#include "game/shell/game_controller.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "game/account/session_manager.h"
#include "game/session/games.h"
#include "game/session/pausa_panel.h"
#include "game/shell/alert_view.h"
#include "game/shell/base/sound_manager.h"
#include "game/social/social_controller.h"

namespace game {

bool GameController::gameVisible = true;
bool GameController::isPlaying = false;

namespace {}  // namespace

// Both are defined here because unique_ptr needs the complete SocialController type, which the
// header only declares.
GameController::GameController() = default;
GameController::~GameController() = default;

void GameController::Awake() {
    RegisterSocialCalls();
    gameVisible = true;
    isPlaying = false;
    if (session == nullptr) session = gameObject().GetComponent<SessionManager>();
    // The callback captures nothing and reads the two static flags when it is called, so it
    // answers true only while the game is visible and none is being played.
    if (session != nullptr) session->refreshMayRun = [] { return gameVisible && !isPlaying; };
    ClickBackToMain();
    StartTask(CreateSocialController(), "CreateSocialController");
}

engine::Task GameController::CreateSocialController() {
    co_await engine::Wait(1.0f);
    if (session == nullptr) {
        engine::Log::Warning("no SessionManager next to the GameController: no social network");
        co_return;
    }
    // soController_ keeps ownership; the session manager gets a plain pointer, set before Activate
    // runs. With both waits, activation comes about 1.2 seconds after Awake.
    soController_ = std::make_unique<SocialController>(this, session);
    session->SoController = soController_.get();
    co_await engine::Wait(0.2f);
    soController_->Activate();
}

void GameController::Start() {
    CheckSoundButtonsState();
}

void GameController::Update() {
    if (!engine::Input::BackKeyDown()) return;
    // the back key closes a dialog drawn over the screen, as a phone's own dialog takes it
    if (AlertView::IsOpen()) return;
    // entering a game: the loading screen has no way back, so the key does nothing there
    if (cargando != nullptr && cargando->ActiveInHierarchy()) return;
    if (isPlaying) {
        // a game that has ended has nothing to pause: the key leads to the menu, as the
        // game-over panel's own button does
        if (juegos && juegos->AtGameOver()) {
            ClickBackToMain();
        } else if (juegos) {
            juegos->ClickPause();
        }
    } else {
        engine::Runtime::Current().Quit();
    }
}

void GameController::OnApplicationPause(bool paused) {
    // Coming back to the foreground, a menu, an open alert and a finished game all leave things as
    // they are.
    if (!paused || !isPlaying || AlertView::IsOpen() || !juegos || juegos->GameEnd()) return;
    // paused already: the panel stays as it is
    if (juegos->pausaPanel && juegos->pausaPanel->gameObject().ActiveInHierarchy()) return;
    juegos->ClickPause();
}

void GameController::OnApplicationQuit() {
    engine::Log::Info("Application ending after " +
                      FloatText(static_cast<float>(engine::Time::Now())) + " seconds");
}

void GameController::CheckSoundButtonsState() {
    if (!SoundManager::inst) return;
    // The test is for "off": a muted source shows DESACTIVADO ("NO"), an unmuted one ACTIVADO
    // ("SI"). Nothing updates the labels by itself, so each toggle calls this again.
    if (musicState) musicState->text = SoundManager::inst->IsMusicOff() ? DESACTIVADO : ACTIVADO;
    if (fxState) fxState->text = SoundManager::inst->IsFxOff() ? DESACTIVADO : ACTIVADO;
}

// Hides first and shows second, so an object that is in both lists goes off and on again, as the
// session object does at the end of EnterGame. Null entries are skipped, which lets a scene leave
// screens out.
void GameController::ActivateOnly(std::initializer_list<engine::GameObject*> objects) {
    for (engine::GameObject* o :
         {leaderboards, leaderboardsBG, mainMenu, mainMenuBG, settings, settingsBG, creditos,
          creditosBG, cargando, cargandoBG, juegos ? &juegos->gameObject() : nullptr, juegosUI})
        if (o) engine::SetActiveSafe(o, false);
    for (engine::GameObject* o : objects)
        if (o) engine::SetActiveSafe(o, true);
}

void GameController::ClickBackToMain() {
    engine::Time::SetTimeScale(1);
    if (BG_MenuPrincipalUI) engine::SetActiveSafe(BG_MenuPrincipalUI, true);
    if (BG_GamesUI) engine::SetActiveSafe(BG_GamesUI, false);
    if (SoundManager::inst) {
        SoundManager::inst->PlayMainBG();
        SoundManager::inst->SetAudioSpeed(1);
    }
    isPlaying = false;
    ActivateOnly({mainMenu, mainMenuBG});
}

void GameController::ClickSettings() {
    ActivateOnly({settings, settingsBG});
}

void GameController::ClickCredits() {
    ActivateOnly({creditos, creditosBG});
}

void GameController::ClickSettingsMusic() {
    if (SoundManager::inst) SoundManager::inst->ChangeMusicState();
    CheckSoundButtonsState();
}

void GameController::ClickSettingsFX() {
    if (SoundManager::inst) SoundManager::inst->ChangeFxState();
    CheckSoundButtonsState();
}

void GameController::StartGame() {
    ActivateOnly({cargando, cargandoBG});
    StartTask(EnterGame());
}

engine::Task GameController::EnterGame() {
    co_await engine::Wait(tiempoParaCargando * 0.5f);
    // With the default of 5 seconds this runs at 2.5 and the session object is shown at 5. The
    // loading screen is not in this list, so it stays up during the second half.
    for (engine::GameObject* o : {leaderboards, leaderboardsBG, mainMenu, mainMenuBG, settings,
                                  settingsBG, creditos, creditosBG, juegosUI})
        if (o) engine::SetActiveSafe(o, false);
    co_await engine::Wait(tiempoParaCargando * 0.5f);
    if (!juegos) co_return;
    engine::SetActiveSafe(&juegos->gameObject(), true);
    // The loading screen stays until the session object reports that it is awake; only then do the
    // backgrounds, the interface and the music change over.
    co_await engine::WaitUntil([this] { return juegos->awoke; });
    if (BG_MenuPrincipalUI) engine::SetActiveSafe(BG_MenuPrincipalUI, false);
    ActivateOnly({&juegos->gameObject(), juegosUI});
    if (cargandoBG) engine::SetActiveSafe(cargandoBG, false);
    if (BG_GamesUI) engine::SetActiveSafe(BG_GamesUI, true);
    if (SoundManager::inst) SoundManager::inst->PlayGameBG();
    // Set last, so OnApplicationPause ignores a game that is still being entered.
    isPlaying = true;
}

void GameController::OnHideGame(bool isGameShown) {
    gameVisible = isGameShown;
    engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

}  // namespace game
