// game/session/games.h — the game session controller: the main loop of a game.
//
// `Games` sits on the session object (named "juegos" in the scene), whose direct children are
// the micro-games, one child each, in first-round order. Each child carries a
// `CollidersEnabler`, an `ExplanationShow`, a `BaseGame`, a `LoseAnimation` and one component
// implementing `IGameBehaviour`.
//
// Flow of one game: showing the session object starts `CheckForStart` (0.2 s after set-up),
// which starts `Started` (panels reset, lamps lit, 0.1 s later `NextGame`). `NextGame` activates
// the model's next micro-game; in the first round its explanation slides in and
// `PararExplicacion` is scheduled by name after 2 × slide + stay (7 s), or comes at once from a
// tap; later rounds start play at once. Play runs the time meter (10/d s) and, for micro-games
// with energy, the energy meter. The first of the four endings (lost, won, energy full, time
// out) counts, through `gameEnd`; `InterGameStates` then shows the won feedback (5 s) or the
// lost one (losing animation + one frame + 2.1 s), the new-round banner (5 s) after the last
// micro-game of a round, and either `NextGame` or the game over.
//
// The game over writes `actualScore`, `bestScore` and `gamesPlayed` to the player record and
// saves it, tells its score listener (`GameController`) about a new best score and the game's
// score, fills the game-over panel and asks for the rate prompt until the player has rated or
// declined; after a new best score the prompt waits `esperaRecord` seconds, so the record is
// seen before the prompt covers it.
//
// The pace a player is given on top of those timings: a tap on the won panel or the new round's
// banner (`SkipFeedback`) once it has been up `segundosParaSaltar` seconds ends its wait at once;
// a player who waits sees the full wait. The feedback listener is told when play starts without
// an explanation (the micro-game's verb), the seconds left on the time meter and the score the
// bar shows.
//
// Every wait runs in game time: a time scale of 0 (pause) freezes meters, waits and the
// scheduled explanation end. Hiding the session object stops every timed task and scheduled call
// of this component (a pending "PararExplicacion" is dropped); the next showing starts afresh.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/session/game_feedback.h"
#include "game/session/game_score_listener.h"
#include "game/session/games_helper.h"

namespace game {

class BaseGame;
class CollidersEnabler;
class ExplanationShow;
class FinJuegoBG;
class Fin_Juego_Win_Anim;
class IGameBehaviour;
class Instruction;
class LoseAnimation;
class Panel_fin;
class Pausa_panel;
class RateUs;
class Win;

class Games : public engine::Component {
public:
    Games();
    ~Games() override;

    // Runtime notifications: created (set-up and the rate prompt), shown (start check), hidden
    // (pause and game-over panels and the current micro-game hidden), every frame (meters).
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Activates the model's next micro-game (explained in the first round).
    void NextGame();
    // Ends the explanation and starts play; also scheduled by name and called from a tap.
    void PararExplicacion();
    // Play starts for a micro-game without / with the energy meter (from `BaseGame`).
    void StartedGame();
    void StartedGameWithEnergy();
    // The current micro-game counts as won when its time runs out.
    void GameIsWonNotDoingAnything();

    // Reports from the micro-games; only the first ending of a micro-game counts. "LostGame",
    // "WonGame" and "ShouldAddEnergy" also answer messages sent up the hierarchy.
    void LostGame();
    void WonGame();
    // Adds `aumentoDeEnergiaPorEvento` to the energy meter; full wins the micro-game.
    void ShouldAddEnergy();
    // Adds 1 / `total` (total ≥ 1) to the energy meter.
    void ShouldAddEnergyForTotal(int total);
    // A micro-game's piece was squashed at `world`: passed on to the feedback listener.
    void EnemyCrushed(engine::Vector3 world);
    // Sets the speed label (scene bindings).
    void SetTextVelocidad(const std::string& t);
    // Hides `o` if it is shown (scene bindings).
    void Ocultar(engine::GameObject* o);

    // Pause, resume, and play again from the game-over panel (buttons bound in the scene).
    // Resuming brings the play's bar back only where it was up before the pause.
    void ClickPause();
    void BackToGame();
    void StartNewGame();
    // The game-over panel is shown: the game has ended and there is nothing to pause.
    bool AtGameOver() const;
    // A tap on the won panel or the new round's banner: once it has been up
    // `segundosParaSaltar` seconds, its wait ends at once (nothing else changes).
    void SkipFeedback();

    // The backend's answer to the game's score: fills the game-over panel's tree line, if the
    // panel is still shown.
    void ShowTreesEarned(int trees);

    // Scene references (set in the scene, never by code).
    engine::GameObject* sliderEnergia = nullptr;
    engine::GameObject* sliderTiempo = nullptr;
    engine::Slider* sliderE = nullptr;
    engine::Slider* sliderT = nullptr;
    Pausa_panel* pausaPanel = nullptr;
    engine::GameObject* gamesPanel = nullptr;
    Instruction* areaExplicacion = nullptr;
    engine::Text* textExplicacion = nullptr;
    engine::Text* textExplicacionSubtitulo = nullptr;
    engine::Text* tVelocidad = nullptr;
    engine::Text* tDificultad = nullptr;
    // The round beside the pace ("Ronda 2") and one lit lamp per life left, in the bar shown
    // while playing; either may be absent.
    engine::Text* tRonda = nullptr;
    std::vector<engine::GameObject*> vidasBarra;
    // The game's score in the bar; may be absent.
    engine::Text* tPuntos = nullptr;
    engine::GameObject* generalPanel = nullptr;
    Win* gameResultWin = nullptr;
    Fin_Juego_Win_Anim* gameResultWinBG = nullptr;
    engine::GameObject* gameResultLose = nullptr;
    FinJuegoBG* badResultBG = nullptr;
    engine::GameObject* gameResultLoseBG = nullptr;
    engine::GameObject* newRoundPanel = nullptr;
    engine::GameObject* newRoundPanelBG = nullptr;
    Panel_fin* gameOver = nullptr;
    engine::GameObject* gameOverBG = nullptr;
    // Hears about the scores at each game over (the main menu controller in the game).
    GameScoreListener* gameController = nullptr;
    // Shows the moments of play (the session's look in the game); may be absent.
    GameFeedback* feedback = nullptr;

    // Tunable values (construction defaults; the scene may override them).
    float aumentoDeEnergiaPorEvento = 0.1f;
    float difficultyMultiplierPerRound = 1.1f;
    float avanceMedidorTiempoInicialPorUpdate = 0.1f;
    float tiempoParaFeedbacks = 5.0f;
    float tiempoParaInstruccion = 5.0f;
    float tiempoInstruccionInout = 1.0f;
    float tiempoParaFeedbackLose = 2.1f;
    int maxLifes = 3;
    bool controlEnemiesSpeed = false;
    float enemiesInitialMinSpeed = 0.0f;
    float enemiesInitialMaxSpeed = 0.0f;
    float initialDelayForWinAnim = 0.1f;
    float winAnimDuration = 3.0f;
    // Buzz lengths in milliseconds when a micro-game is lost and at the game over (a device
    // without a motor, or the effects switched off, stays still).
    int vibracionPerdida = 120;
    int vibracionFinJuego = 400;
    // Seconds the won panel and the banner stay before a tap may end them.
    float segundosParaSaltar = 1.0f;
    // Seconds a new best score is seen at the game over before the rate prompt comes.
    float esperaRecord = 2.5f;

    // Set-up has finished (read by the main menu).
    bool awoke = false;

    // Read-only views for the main menu, scripts and tests.
    const GamesHelper* Helper() const { return gamesHelper.get(); }
    bool CorriendoTiempo() const { return corriendoTiempo; }
    bool GameEnd() const { return gameEnd; }
    float RoundTimeSeconds() const { return roundTime; }
    float SliderTCurrentValue() const { return sliderTCurrentValue; }
    RateUs* RatePrompt() const { return rateUs.get(); }

private:
    engine::Task LoadData();
    engine::Task CheckForStart();
    engine::Task Started();
    engine::Task InterGameStates(bool didWin);
    // The won panel's and the banner's wait (`feedbackWait`), cut short by SkipFeedback once
    // `segundosParaSaltar` have passed.
    engine::Task FeedbackWait();
    // The rate prompt once a new best score has been seen for `esperaRecord` seconds.
    engine::Task RatePromptAfterRecord();
    void ShowRatePrompt();
    void GameEnded(bool didWin);
    // The two forms of play's start: the energy meter shown or hidden.
    void StartPlay(bool withEnergy);
    // Fills the energy meter by `amount`; a full meter wins the micro-game once.
    void AddEnergy(float amount);
    void InterGameStateShowOnly(std::initializer_list<engine::GameObject*> g);
    void GameOver();
    // Brings the bar's round and lamps up to the model.
    void ShowRoundAndLives();
    // The micro-game's object at index c.
    engine::GameObject* MicroGame(int c) const;
    int Current() const { return gamesHelper->GetCurrentGamePos(); }

    const int puntosPorJuego = 30;

    std::vector<CollidersEnabler*> gamesCollEnabler;
    std::vector<IGameBehaviour*> gamesGeneral;
    std::vector<ExplanationShow*> gamesExpShow;
    std::vector<LoseAnimation*> gamesLoseAnim;
    std::vector<BaseGame*> gamesBase;
    std::unique_ptr<GamesHelper> gamesHelper;
    float sliderTCurrentValue = 1.0f;
    bool corriendoTiempo = false;
    bool gameIsWonNotDoingAnything = false;
    bool gameEnd = false;
    bool shouldHideGamesPanel = false;
    float roundTime = 0.0f;
    // Whether the play's bar was up when the game was paused.
    bool generalPanelBeforePause = true;
    // A tap may end the feedback's wait now; one did.
    bool skipAllowed = false;
    bool skipRequested = false;
    // The rate prompt waiting behind a new best score; a new game drops it.
    engine::TaskHandle ratePromptTask;
    std::unique_ptr<RateUs> rateUs;
    // The three feedback waits, fixed at the end of set-up with the values of that moment.
    engine::Wait feedbackWait{0.0f};
    engine::Wait feedbackWaitLose{0.0f};
    engine::Wait animDelay{0.0f};
    // Set-up was cut short by hiding the session object; the next showing goes on with it from
    // `setUpDone`, the number of micro-games already loaded.
    bool setUpInterrupted = false;
    std::size_t setUpDone = 0;
};

// The default text form of a float: the shortest text that reads back as the same value
// ("1", "1.1", "1.155").
std::string FloatText(float value);

}  // namespace game
