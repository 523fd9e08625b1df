// game/session/games_helper.h — the round model of one game: which micro-game comes next, lives,
// points and the difficulty factor that rises once per completed round.
//
// A plain class with no timing, drawing or input. `Games` owns exactly one, builds it when the
// first game starts and resets it for every later game. Micro-games are named by their index
// among the session object's children (0 … n−1).
//
// Calling order for one game: construct or `Reset`; per micro-game `GoToNextGame`, then
// `GetCurrentGamePos` / `GetCurrentDifficulty` / `isFirstRound`; when it ends `SumarPuntosAJuego`
// (won) or `LooseLife` + `hasLostAllLifes` (lost); `LastGameInRound` before the next
// `GoToNextGame`; at game over `PuntosJuego` and `GetBestScore`.
#pragma once

#include <cstdint>
#include <vector>

namespace game {

class GamesHelper {
public:
    // Builds the model for `gamesCount` (≥ 1) micro-games; the first round plays them in index
    // order at difficulty 1.
    GamesHelper(int gamesCount, int lifes, float difficultyMultiplierPerRound, int puntosPorJuego);

    // Starts a new game on the same model: lives, points, order and difficulty as constructed.
    void Reset();
    // Moves to the micro-game to play next. The very first call of a game selects position 0;
    // after the last micro-game of a round it starts a shuffled round and raises the difficulty.
    void GoToNextGame();
    // Index of the micro-game to play now.
    int GetCurrentGamePos() const;
    // True while the current micro-game is the last one of its round.
    bool LastGameInRound() const;
    // True while the first round (index order, explanations shown) is being played.
    bool isFirstRound() const { return firstRound_; }
    // The difficulty factor: 1 in round 1, m in round 2, then × (1 + m) / 2 per round.
    float GetCurrentDifficulty() const { return difficulty_; }
    // The round being played, 1 for the first; shown to the player as "Ronda N".
    int Round() const { return round_; }

    // Adds the points of one won micro-game.
    void SumarPuntosAJuego() { puntosObtenidosHastaElMomento_ += puntosPorJuego_; }
    // Points scored in this game so far.
    int PuntosJuego() const { return puntosObtenidosHastaElMomento_; }
    // The larger of the stored best score and this game's points.
    int GetBestScore(int currentBestScore) const;

    // One life less (no lower bound; the owner stops at `hasLostAllLifes`).
    void LooseLife() { --lifes_; }
    bool hasLostAllLifes() const { return lifes_ <= 0; }
    int CurrentNumLifes() const { return lifes_; }

    // The order of the current round, for tests and diagnostics.
    const std::vector<std::int32_t>& GamesOrder() const { return gamesOrder_; }

private:
    void NewOrderedRound();
    void NewShuffledRound();
    void setDifficulty();

    std::vector<std::int32_t> gamesOrder_;
    std::int32_t currentGame_ = 0;
    bool firstGame_ = true;
    bool firstRound_ = true;
    bool doNotAlterDifficulty_ = true;
    std::int32_t round_ = 1;
    std::int32_t lifes_;
    std::int32_t maxLifes_;
    std::int32_t puntosPorJuego_;
    std::int32_t puntosObtenidosHastaElMomento_ = 0;
    float difficulty_ = 1.0f;
    float difficultyMultiplierPerRound_;
    float initialDifficultyMultiplierPerRound_;
};

}  // namespace game
