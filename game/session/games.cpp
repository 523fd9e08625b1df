/*
 * Runs a game as a chain of timed tasks and plain calls: LoadData fills five parallel arrays
 * indexed by child position, Started creates or resets the GamesHelper model, and NextGame,
 * StartPlay, GameEnded and InterGameStates hand over to one another until the lives are gone. The
 * model supplies the current index, round, lives, score and difficulty, and the panels are
 * refreshed from it. The endings meet in GameEnded behind the gameEnd latch, which NextGame opens
 * again. Code that calls Current() needs the model to exist, so it must run after Started or check
 * gamesHelper first.
 */
#include "game/session/games.h"

#include <cstdint>
#include <limits>
#include "engine/base/charconv.h"

#include <algorithm>
#include <charconv>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/vibration.h"
#include "game/session/base_game.h"
#include "game/session/colliders_enabler.h"
#include "game/session/explanation_show.h"
#include "game/session/fin_juego_bg.h"
#include "game/session/fin_juego_win_anim.h"
#include "game/session/i_game_behaviour.h"
#include "game/session/instruction.h"
#include "game/session/lose_animation.h"
#include "game/session/panel_fin.h"
#include "game/session/pausa_panel.h"
#include "game/session/win.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/rate_us.h"
#include "game/shell/base/sound_manager.h"
#include "game/texts/textos.h"

namespace game {
namespace {

using engine::SetActiveSafe;

// Scene references may be absent; both overloads do nothing for null, so callers can pass them
// unchecked.
void Show(engine::GameObject* object, bool shown) {
    if (object != nullptr) SetActiveSafe(object, shown);
}

void Show(engine::Component* component, bool shown) {
    if (component != nullptr) SetActiveSafe(&component->gameObject(), shown);
}

// The audio manager of the main scene; a session built without one plays silently.
SoundManager* Sound() {
    return SoundManager::inst;
}

// A short buzz, unless the player switched the effects off.
void Buzz(int milliseconds) {
    // Without a sound manager there is no effects switch to ask, and the buzz goes ahead.
    if (Sound() != nullptr && Sound()->IsFxOff()) return;
    engine::Vibration::Current().Vibrate(milliseconds);
}

}  // namespace

std::string FloatText(float value) {
    char text[32];
    const auto result = engine::ToChars(text, text + sizeof text, value);
    // The string is built from the range that ends at result.ptr, so the buffer needs no
    // terminating zero.
    return std::string(text, result.ptr);
}

// Constructor and destructor are defined here because the header only forward-declares RateUs, and
// the unique_ptr that owns it needs the complete type to delete it.
Games::Games() = default;
Games::~Games() = default;

void Games::Awake() {
    awoke = false;
    // These names are looked up as strings: NextGame schedules "PararExplicacion" by exactly this
    // name, so a rename must change both places.
    RegisterCall("PararExplicacion", [this] { PararExplicacion(); });
    RegisterCall("LostGame", [this] { LostGame(); });
    RegisterCall("WonGame", [this] { WonGame(); });
    RegisterCall("ShouldAddEnergy", [this] { ShouldAddEnergy(); });
    rateUs = std::make_unique<RateUs>();
    StartTask(LoadData());
}

void Games::OnEnable() {
    if (setUpInterrupted) {
        // Hiding stopped the set-up before it finished; without this the game would never
        // start again.
        setUpInterrupted = false;
        StartTask(LoadData());
    }
    // Started on every showing, even while set-up still runs, because CheckForStart itself waits
    // for awoke.
    StartTask(CheckForStart());
}

void Games::OnDisable() {
    // Hiding stops LoadData at whichever wait it has reached; the flag makes the next OnEnable
    // start it again.
    if (!awoke) setUpInterrupted = true;
    if (gamesCollEnabler.empty() || !awoke) return;
    Show(pausaPanel, false);
    Show(gameOver, false);
    Show(gameOverBG, false);
    // Set-up may be finished while Started has not yet run, as in the 0.2 s before a first game.
    // Then there is no model, and Current() would dereference null.
    if (gamesHelper) Show(MicroGame(Current()), false);
}

engine::GameObject* Games::MicroGame(int c) const {
    const auto& children = gameObject().Children();
    ENGINE_ASSERT(c >= 0 && c < static_cast<int>(children.size()),
                  "Games: micro-game index out of range; the session object's children changed");
    return children[static_cast<std::size_t>(c)];
}

engine::Task Games::LoadData() {
    const auto& children = gameObject().Children();
    const std::size_t n = children.size();
    // The arrays are resized only when the child count differs, so a resumed set-up keeps the
    // entries it has already filled.
    if (gamesCollEnabler.size() != n) {
        gamesCollEnabler.assign(n, nullptr);
        gamesGeneral.assign(n, nullptr);
        gamesExpShow.assign(n, nullptr);
        gamesLoseAnim.assign(n, nullptr);
        gamesBase.assign(n, nullptr);
    }
    // One lookup per frame keeps the start-up of the session smooth. A set-up cut short by
    // hiding goes on from the first micro-game not loaded yet.
    for (std::size_t i = setUpDone; i < n; ++i) {
        engine::GameObject* child = gameObject().Children()[i];
        gamesCollEnabler[i] = child->GetComponent<CollidersEnabler>();
        co_await engine::NextFrame();
        gamesGeneral[i] = child->GetComponent<IGameBehaviour>();
        co_await engine::NextFrame();
        gamesExpShow[i] = child->GetComponent<ExplanationShow>();
        co_await engine::NextFrame();
        gamesLoseAnim[i] = child->GetComponent<LoseAnimation>();
        co_await engine::NextFrame();
        gamesBase[i] = child->GetComponent<BaseGame>();
        co_await engine::NextFrame();
        ENGINE_ASSERT(
            gamesCollEnabler[i] && gamesGeneral[i] && gamesExpShow[i] && gamesLoseAnim[i] &&
                gamesBase[i],
            "every child of the session object needs CollidersEnabler, an IGameBehaviour, "
            "ExplanationShow, LoseAnimation and BaseGame");
        gamesExpShow[i]->ExplanationTexts(textExplicacion, textExplicacionSubtitulo);
        co_await engine::NextFrame();
        gamesGeneral[i]->Load();
        // No wait lies between Load and this count, so a set-up stopped at a wait never calls Load
        // twice for one child. A child interrupted earlier has its lookups repeated from the
        // first.
        setUpDone = i + 1;
        co_await engine::NextFrame();
    }
    feedbackWait = engine::Wait(tiempoParaFeedbacks);
    feedbackWaitLose = engine::Wait(tiempoParaFeedbackLose);
    animDelay = engine::Wait(initialDelayForWinAnim);
    // Set last, because it releases CheckForStart, and the game that follows uses the arrays and
    // the stored waits.
    awoke = true;
}

engine::Task Games::CheckForStart() {
    co_await engine::WaitUntil([this] { return awoke; });
    co_await engine::Wait(0.2f);
    StartTask(Started());
}

void Games::StartNewGame() {
    StartTask(Started());
}

engine::Task Games::Started() {
    StopTask(ratePromptTask);  // the last game's prompt, if it still waited, is not for this one
    if (Sound()) Sound()->PlayGameBG();
    // The model needs the number of micro-games, which is known only after set-up, so it is
    // created at the first start. Later games reset the same object, and the tunable values are
    // handed over only at that creation.
    if (!gamesHelper) {
        gamesHelper =
            std::make_unique<GamesHelper>(static_cast<int>(gamesCollEnabler.size()), maxLifes,
                                          difficultyMultiplierPerRound, puntosPorJuego);
    } else {
        gamesHelper->Reset();
    }
    shouldHideGamesPanel = false;
    gameIsWonNotDoingAnything = false;
    gameEnd = false;
    corriendoTiempo = false;

    Show(gameResultWin, false);
    Show(gameResultWinBG, false);
    Show(gameResultLose, false);
    Show(gameResultLoseBG, false);
    Show(newRoundPanel, false);
    Show(newRoundPanelBG, false);
    Show(generalPanel, true);
    Show(pausaPanel, false);
    Show(gamesPanel, false);
    Show(gameOver, false);
    Show(gameOverBG, false);

    if (badResultBG != nullptr) {
        Show(badResultBG, true);
        // Brings back the lamps that RestingLifes hid during the last game; the background itself
        // ends up hidden again.
        badResultBG->RestartLights();
        Show(badResultBG, false);
    }
    Show(areaExplicacion, false);
    // A game can be started while the scale is still 0 from a pause. Waits run in game time, so
    // the 0.1 s wait below would then never finish.
    engine::Time::SetTimeScale(1.0f);

    if (sliderE != nullptr) sliderE->SetNormalizedValue(0.0f);
    sliderTCurrentValue = 1.0f;
    if (sliderT != nullptr) sliderT->SetNormalizedValue(1.0f);

    ShowRoundAndLives();
    co_await engine::Wait(0.1f);
    NextGame();
}

void Games::ShowRoundAndLives() {
    if (tRonda != nullptr) tRonda->text = "Ronda " + std::to_string(gamesHelper->Round());
    // With two lives left, entries 0 and 1 are shown and entry 2 is hidden. The lamp that goes out
    // has the index of the lives left, the same rule RestingLifes uses.
    for (std::size_t i = 0; i < vidasBarra.size(); ++i)
        Show(vidasBarra[i], static_cast<int>(i) < gamesHelper->CurrentNumLifes());
    if (tPuntos != nullptr) tPuntos->text = std::to_string(gamesHelper->PuntosJuego());
    if (feedback != nullptr) feedback->ScoreShown(gamesHelper->PuntosJuego());
}

void Games::NextGame() {
    if (tVelocidad != nullptr) tVelocidad->text = "-1";
    // The model moves first, because the index and the difficulty read next must belong to the
    // coming micro-game and not to the one just finished.
    gamesHelper->GoToNextGame();
    const int c = Current();
    const float d = gamesHelper->GetCurrentDifficulty();

    Show(generalPanel, false);
    // No touches while the micro-game is being explained.
    gamesCollEnabler[static_cast<std::size_t>(c)]->EnableColliders(false);
    Show(gamesPanel, true);
    Show(sliderTiempo, true);
    // The meter shows the coming micro-game's full time from its explanation on, not what the
    // last one left.
    sliderTCurrentValue = 1.0f;
    if (sliderT != nullptr) sliderT->SetNormalizedValue(1.0f);
    Show(sliderEnergia, false);
    shouldHideGamesPanel = false;

    // Hiding all the children before showing one leaves a single micro-game active, whichever was
    // up before.
    for (std::size_t i = 0; i < gamesCollEnabler.size(); ++i) {
        Show(MicroGame(static_cast<int>(i)), false);
    }
    Show(MicroGame(c), true);

    if (controlEnemiesSpeed) {
        gamesGeneral[static_cast<std::size_t>(c)]->SetSpeed(enemiesInitialMinSpeed * d,
                                                            enemiesInitialMaxSpeed * d);
    }
    // Update drains the meter by this same product per second, so the result is the full play time
    // in seconds. With a rate of 0.1 and a difficulty of 1.1 it is 1 / 0.11, about 9.09 s.
    roundTime = 1.0f / (avanceMedidorTiempoInicialPorUpdate * d);
    if (tDificultad != nullptr) tDificultad->text = FloatText(d);
    ShowRoundAndLives();
    if (Sound()) Sound()->SetAudioSpeed(d);
    // Opens the latch for the new micro-game. Until this point a late report from the finished one
    // is ignored by LostGame, WonGame and AddEnergy.
    gameEnd = false;

    if (gamesHelper->isFirstRound()) {
        Show(areaExplicacion, true);
        if (areaExplicacion != nullptr) {
            areaExplicacion->TiemposInstruccion(tiempoInstruccionInout, tiempoParaInstruccion);
        }
        gamesExpShow[static_cast<std::size_t>(c)]->ShowExplanation(tiempoParaInstruccion);
        // The delay covers the slide in, the stay and the slide out. PararExplicacion cancels this
        // call if a tap gets there first.
        Invoke("PararExplicacion", 2.0f * tiempoInstruccionInout + tiempoParaInstruccion);
    } else {
        Show(areaExplicacion, false);
        PararExplicacion();
    }
}

void Games::PararExplicacion() {
    // After a tap the scheduled call is still pending. Left in place, it would start play a second
    // time, refilling the time meter and emptying the energy meter in the middle of play.
    CancelInvoke("PararExplicacion");
    gamesBase[static_cast<std::size_t>(Current())]->StartGame();
    Show(areaExplicacion, false);
}

void Games::StartedGame() {
    StartPlay(false);
}

void Games::StartedGameWithEnergy() {
    StartPlay(true);
}

// Reached from BaseGame through StartedGame or StartedGameWithEnergy. Both meters are reset before
// corriendoTiempo lets Update run, so play begins with full time and no energy, whatever was added
// during the explanation.
void Games::StartPlay(bool withEnergy) {
    Show(generalPanel, true);
    if (sliderT != nullptr) sliderT->SetNormalizedValue(1.0f);
    Show(sliderEnergia, withEnergy);
    if (sliderE != nullptr) sliderE->SetNormalizedValue(0.0f);
    sliderTCurrentValue = 1.0f;
    corriendoTiempo = true;
    const auto c = static_cast<std::size_t>(Current());
    // Undoes the block NextGame placed on touches for the length of the explanation.
    gamesCollEnabler[c]->EnableColliders(true);
    gamesGeneral[c]->RoundTime(roundTime);
    // no explanation said what to do: the listener flashes the micro-game's verb
    if (feedback != nullptr && !gamesHelper->isFirstRound())
        feedback->PlayStarted(gamesExpShow[c]->verbo);
}

void Games::GameIsWonNotDoingAnything() {
    gameIsWonNotDoingAnything = true;
}

void Games::Update() {
    if (!corriendoTiempo) return;
    // The slider is tested before it is drained, so the frame that empties it still reports the
    // time left, and the ending comes on the following frame. The running value can drop below
    // zero in that last step, hence the clamp in TimeLeft. Half a meter with a roundTime of 9.09
    // reports about 4.5 s.
    if (sliderT != nullptr && sliderT->NormalizedValue() > 0.0f) {
        sliderTCurrentValue -= avanceMedidorTiempoInicialPorUpdate *
                               gamesHelper->GetCurrentDifficulty() * engine::Time::DeltaTime();
        sliderT->SetNormalizedValue(sliderTCurrentValue);
        if (feedback != nullptr)
            feedback->TimeLeft(std::max(0.0f, sliderTCurrentValue) * roundTime);
    } else if (!gameEnd) {
        // The time ran out: won only when the micro-game was marked as won by lasting.
        gameEnd = true;
        GameEnded(gameIsWonNotDoingAnything);
    }
    // Looks at the meter itself, so a full one counts however it was filled, provided it is shown.
    // It comes after the time check: if the time ran out in this same frame, gameEnd is already
    // set and that ending stands.
    if (sliderEnergia != nullptr && sliderEnergia->ActiveInHierarchy() && sliderE != nullptr &&
        sliderE->NormalizedValue() >= 1.0f && !gameEnd) {
        gameEnd = true;
        GameEnded(true);
    }
}

void Games::ShouldAddEnergy() {
    AddEnergy(aumentoDeEnergiaPorEvento);
}

void Games::ShouldAddEnergyForTotal(int total) {
    ENGINE_ASSERT(total >= 1, "ShouldAddEnergyForTotal needs a total of at least one target");
    // With a total of 4 each call adds 0.25, so the fourth fills a meter that started empty. The
    // assertion keeps the division away from zero.
    AddEnergy(1.0f / static_cast<float>(total));
}

void Games::AddEnergy(float amount) {
    // Counts whether or not the time runs and the meter is shown: the first full meter wins.
    if (sliderE == nullptr) return;
    sliderE->SetNormalizedValue(sliderE->NormalizedValue() + amount);
    // The listener hears of the rise before the win is handled, so a filling meter is reported
    // ahead of the points it earns.
    if (feedback != nullptr) feedback->EnergyAdded(sliderE->NormalizedValue());
    if (sliderE->NormalizedValue() >= 1.0f && !gameEnd) {
        gameEnd = true;
        GameEnded(true);
    }
}

void Games::LostGame() {
    if (gameEnd) return;
    // Set before GameEnded, which calls into the micro-game; a second report made from there finds
    // the latch closed. The other endings keep the same order.
    gameEnd = true;
    GameEnded(false);
}

void Games::WonGame() {
    if (gameEnd) return;
    gameEnd = true;
    GameEnded(true);
}

void Games::SetTextVelocidad(const std::string& t) {
    if (tVelocidad != nullptr) tVelocidad->text = t;
}

void Games::Ocultar(engine::GameObject* o) {
    Show(o, false);
}

void Games::EnemyCrushed(engine::Vector3 world) {
    if (feedback != nullptr) feedback->EnemyCrushed(world);
}

// The caller must have set gameEnd already. Points go into the model before InterGameStates
// starts, because the won panel reads the new total from it.
void Games::GameEnded(bool didWin) {
    if (didWin) {
        gamesHelper->SumarPuntosAJuego();
        if (feedback != nullptr) feedback->PointsEarned(puntosPorJuego);
    }
    // Stops BackToGame from bringing the play area and time meter back over a result when the
    // pause came after the ending. NextGame clears it.
    shouldHideGamesPanel = true;
    // The mark belongs to one micro-game only. Update has already passed its value in as didWin,
    // so clearing it here does not change this result.
    gameIsWonNotDoingAnything = false;
    corriendoTiempo = false;
    Show(sliderTiempo, false);
    gamesGeneral[static_cast<std::size_t>(Current())]->GameEnded();
    StartTask(InterGameStates(didWin));
}

void Games::ClickPause() {
    // a second pause changes nothing; the first remembers whether the play's bar was up
    if (pausaPanel == nullptr || !pausaPanel->gameObject().ActiveSelf())
        generalPanelBeforePause = generalPanel != nullptr && generalPanel->ActiveSelf();
    engine::Time::SetTimeScale(0.0f);
    if (Sound()) Sound()->PlayGameBG();
    // A pause can come before the first game has created the model; then there is no current
    // micro-game to block, and the score below is shown as 0.
    if (gamesHelper) gamesCollEnabler[static_cast<std::size_t>(Current())]->EnableColliders(false);
    Show(pausaPanel, true);
    if (pausaPanel != nullptr) {
        pausaPanel->PonerPuntaje(std::to_string(gamesHelper ? gamesHelper->PuntosJuego() : 0));
    }
    Show(gamesPanel, false);
    Show(generalPanel, false);
}

void Games::BackToGame() {
    if (!shouldHideGamesPanel) {
        Show(gamesPanel, true);
        Show(sliderTiempo, true);
    }
    if (Sound()) Sound()->PlayGameBG();
    engine::Time::SetTimeScale(1.0f);
    Show(pausaPanel, false);
    // the bar comes back where it was up: not over an explanation's card or a result
    Show(generalPanel, generalPanelBeforePause);
    if (gamesHelper) gamesCollEnabler[static_cast<std::size_t>(Current())]->EnableColliders(true);
}

// Clears the whole set of result and banner panels first, so one state's panels cannot stay up
// under the next. An empty list just clears them, and null entries are skipped.
void Games::InterGameStateShowOnly(std::initializer_list<engine::GameObject*> g) {
    Show(gameResultWin, false);
    Show(gameResultWinBG, false);
    Show(badResultBG, false);
    Show(gameResultLose, false);
    Show(gameResultLoseBG, false);
    Show(newRoundPanel, false);
    Show(newRoundPanelBG, false);
    for (engine::GameObject* object : g)
        Show(object, true);
}

namespace {

// Lets component references stand in a list of objects; an absent one stays null for Show to skip.
engine::GameObject* ObjectOf(engine::Component* component) {
    return component != nullptr ? &component->gameObject() : nullptr;
}

}  // namespace

engine::Task Games::InterGameStates(bool didWin) {
    // Taken once at the start: the model keeps this index until NextGame at the end, so the waits
    // between do not change which micro-game is meant.
    const int c = Current();
    if (didWin) {
        Show(gamesPanel, false);
        Show(MicroGame(c), false);
        InterGameStateShowOnly({ObjectOf(gameResultWin), ObjectOf(gameResultWinBG)});
        if (gameResultWinBG != nullptr) {
            if (gamesHelper->isFirstRound()) {
                gameResultWinBG->ShowFirstRoundAnim();
            } else {
                gameResultWinBG->ShowRandomAnim();
            }
        }
        Show(generalPanel, false);
        if (gameResultWin != nullptr) {
            // Runs as its own task beside FeedbackWait, so the score display does not lengthen the
            // time the panel stays.
            StartTask(gameResultWin->PonerPuntajeJuego(
                static_cast<float>(puntosPorJuego), static_cast<float>(gamesHelper->PuntosJuego()),
                animDelay, winAnimDuration));
        }
        if (Sound()) Sound()->PlayEffect(Sonidos::victoria);
        co_await FeedbackWait();
        Show(generalPanel, true);
        ShowRoundAndLives();
    } else {
        // The life goes before anything is drawn, so later reads see the reduced count. From three
        // lives the first loss leaves 2, which is also the index of the lamp that RestingLifes
        // puts out.
        gamesHelper->LooseLife();
        const float duration = gamesLoseAnim[static_cast<std::size_t>(c)]->DisplayAnimation();
        // The micro-game stays visible while its losing animation plays; a length of zero skips
        // this wait but not the single frame after it.
        if (duration > 0.0f) co_await engine::Wait(duration);
        co_await engine::NextFrame();
        Show(gamesPanel, false);
        Show(MicroGame(c), false);
        if (Sound()) {
            Sound()->PlayEffect(Sonidos::vfxPerdida);
            Sound()->PlayEffectSecondary(Sonidos::bombilloSeApaga);
        }
        Buzz(vibracionPerdida);
        InterGameStateShowOnly({gameResultLose, ObjectOf(badResultBG), gameResultLoseBG});
        // the bar's lamps go out with the big one
        ShowRoundAndLives();
        if (badResultBG != nullptr) {
            // The blinking runs alongside the wait below and ends well inside it: for 2.1 s it
            // takes 2.1 / 5 + 6 × 2.1 / 36, about 0.77 s.
            badResultBG->StartTask(
                badResultBG->RestingLifes(gamesHelper->CurrentNumLifes(), tiempoParaFeedbackLose));
        }
        co_await engine::Wait(feedbackWaitLose);
        if (gamesHelper->hasLostAllLifes()) {
            GameOver();
            // Leaving here keeps the round check from starting another micro-game behind the
            // game-over panel.
            co_return;
        }
    }

    // The round check.
    if (gamesHelper->LastGameInRound()) {
        InterGameStateShowOnly({newRoundPanel, newRoundPanelBG});
        Show(generalPanel, false);
        if (Sound()) Sound()->PlayEffect(Sonidos::vfxAceleracion);
        co_await FeedbackWait();
        Show(generalPanel, true);
        InterGameStateShowOnly({});
        NextGame();
    } else {
        Show(generalPanel, true);
        InterGameStateShowOnly({});
        NextGame();
    }
}

engine::Task Games::FeedbackWait() {
    // Clears a tap left from an earlier panel, which would otherwise end this wait as soon as
    // skipping is allowed.
    skipRequested = false;
    skipAllowed = false;
    // The end is fixed before the first wait, so the two parts together last as long as the full
    // one. With 5 s and a minimum of 1 s, a tap at 0.5 s is ignored and one at 3 s ends the wait
    // there.
    const double end = engine::Time::Now() + static_cast<double>(feedbackWait.seconds);
    // When the minimum stay is as long as the whole wait, no moment is left for a tap, and a plain
    // wait is enough.
    if (segundosParaSaltar >= feedbackWait.seconds) {
        co_await engine::Wait(feedbackWait);
        co_return;
    }
    co_await engine::Wait(segundosParaSaltar);
    skipAllowed = true;
    co_await engine::WaitUntil(
        [this, end] { return skipRequested || engine::Time::Now() >= end - 1e-9; });
    skipAllowed = false;
}

void Games::SkipFeedback() {
    // the pause lies over the panel: nothing under it may go on
    if (skipAllowed && engine::Time::TimeScale() > 0) skipRequested = true;
}

engine::Task Games::RatePromptAfterRecord() {
    co_await engine::Wait(esperaRecord);
    ShowRatePrompt();
}

void Games::ShowRatePrompt() {
    DataManager* record = DataManager::dataControl;
    // GameOver has already raised gamesPlayed, so the game that just ended counts towards the
    // threshold.
    if (record->gamesPlayed >= DataManager::numGamesForRateUs && !record->seemsToHaveRated)
        rateUs->ShowRatePopup();
}

void Games::GameOver() {
    if (Sound()) Sound()->PlayMainBG();
    Buzz(vibracionFinJuego);
    DataManager* record = DataManager::dataControl;
    ENGINE_ASSERT(record != nullptr,
                  "the game over needs the player record (DataManager) in the scene");
    // Kept before the record is overwritten, since newRecord is decided by comparing the new best
    // with this value.
    const int oldBest = record->bestScore;
    const int best = gamesHelper->GetBestScore(oldBest);
    record->actualScore = gamesHelper->PuntosJuego();
    record->bestScore = best;
    // The count stops at its largest value rather than wrapping to a negative one.
    if (record->gamesPlayed < std::numeric_limits<std::int32_t>::max()) record->gamesPlayed += 1;
    record->Save();
    const bool newRecord = best != oldBest;
    if (newRecord && gameController != nullptr) gameController->PublicNewBestScore();

    Show(MicroGame(Current()), false);
    Show(gameResultWin, false);
    Show(gameResultWinBG, false);
    Show(gameResultLose, false);
    Show(gameResultLoseBG, false);
    Show(newRoundPanel, false);
    Show(newRoundPanelBG, false);
    Show(generalPanel, false);

    Show(gameOver, true);
    // The tree line starts empty and is filled by ShowTreesEarned. Clearing it before
    // PublicGameScore means an answer that arrives during that call is not wiped.
    if (gameOver != nullptr) gameOver->PonerArboles(std::nullopt, std::nullopt);
    Show(badResultBG, true);
    Show(gameOverBG, true);
    if (gameOver != nullptr) {
        gameOver->PonerPuntajeJuego(std::to_string(gamesHelper->PuntosJuego()));
        gameOver->PonerMejorPuntaje(std::to_string(best));
        gameOver->MostrarNuevoRecord(newRecord);
    }
    // Comes after the panel is shown, because ShowTreesEarned drops any answer that finds the
    // panel hidden.
    if (gameController != nullptr) gameController->PublicGameScore();

    // a new best score is seen first: the prompt would cover its ribbon
    if (newRecord && esperaRecord > 0) {
        // The handle lets Started stop the waiting prompt if the player begins a new game within
        // those seconds.
        ratePromptTask = StartTask(RatePromptAfterRecord());
    } else {
        ShowRatePrompt();
    }
}

bool Games::AtGameOver() const {
    return gameOver != nullptr && gameOver->gameObject().ActiveInHierarchy();
}

void Games::ShowTreesEarned(int trees) {
    // The answer may arrive after the player has left the panel or started again; it is then
    // dropped.
    if (gameOver == nullptr || !gameOver->gameObject().ActiveInHierarchy()) return;
    if (trees < 1) {
        gameOver->PonerArboles(std::nullopt, std::nullopt);
        return;
    }
    // One tree takes the singular text and 3 takes the plural with "3" as its number; zero or less
    // was handled above by clearing the line.
    gameOver->PonerArboles(trees > 1 ? Textos::FinJuego_arboles : Textos::FinJuego_arbol,
                           std::to_string(trees));
}

}  // namespace game
