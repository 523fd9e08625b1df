/*
 * Holds the running state of one game: an order of micro-game indices, a position in it, the round
 * number, lives, points and a difficulty factor. Moving past the end of the order wraps the
 * position, reshuffles the order and recalculates the difficulty in the same call. Construction
 * and reset build the first round in index order instead, and firstGame_ tells the difficulty step
 * which case it is in.
 */
#include "game/session/games_helper.h"

#include <algorithm>
#include <utility>

#include "engine/base/assert.h"
#include "engine/core/random.h"

namespace game {

// The count is clamped because member initializers run before the assert in the body: a count of
// -1 would otherwise convert to a huge vector size.
GamesHelper::GamesHelper(int gamesCount, int lifes, float difficultyMultiplierPerRound,
                         int puntosPorJuego)
    : gamesOrder_(static_cast<std::size_t>(std::max(gamesCount, 0))),
      lifes_(lifes),
      maxLifes_(lifes),
      puntosPorJuego_(puntosPorJuego),
      difficultyMultiplierPerRound_(difficultyMultiplierPerRound),
      initialDifficultyMultiplierPerRound_(difficultyMultiplierPerRound) {
    ENGINE_ASSERT(gamesCount >= 1,
                  "GamesHelper needs at least one micro-game: give the session object a child per "
                  "micro-game before starting a game");
    NewOrderedRound();
}

void GamesHelper::Reset() {
    currentGame_ = 0;
    puntosObtenidosHastaElMomento_ = 0;
    difficultyMultiplierPerRound_ = initialDifficultyMultiplierPerRound_;
    firstGame_ = true;
    firstRound_ = true;
    doNotAlterDifficulty_ = true;
    round_ = 1;
    lifes_ = maxLifes_;
    // Has to follow the reset of firstGame_, since the difficulty goes back to 1 only while that
    // flag is true.
    NewOrderedRound();
}

void GamesHelper::GoToNextGame() {
    if (firstGame_) {
        // This call only selects the first micro-game of the game.
        firstGame_ = false;
        return;
    }
    ++currentGame_;
    if (currentGame_ >= static_cast<std::int32_t>(gamesOrder_.size())) {
        firstRound_ = false;
        currentGame_ = 0;
        ++round_;
        NewShuffledRound();
    }
}

int GamesHelper::GetCurrentGamePos() const {
    ENGINE_ASSERT(!gamesOrder_.empty(), "GamesHelper has no micro-game to hand out");
    return gamesOrder_[static_cast<std::size_t>(currentGame_)];
}

bool GamesHelper::LastGameInRound() const {
    return currentGame_ + 1 == static_cast<std::int32_t>(gamesOrder_.size());
}

int GamesHelper::GetBestScore(int currentBestScore) const {
    return std::max(currentBestScore, puntosObtenidosHastaElMomento_);
}

void GamesHelper::NewOrderedRound() {
    for (std::size_t i = 0; i < gamesOrder_.size(); ++i)
        gamesOrder_[i] = static_cast<int>(i);
    setDifficulty();
}

void GamesHelper::NewShuffledRound() {
    // Forward Fisher–Yates over the current order (not the identity), so consecutive rounds
    // build on each other; the next round may begin with the micro-game that ended this one.
    const int n = static_cast<int>(gamesOrder_.size());
    for (int i = 0; i < n; ++i) {
        const int r = engine::Random::Range(i, n);
        std::swap(gamesOrder_[static_cast<std::size_t>(i)],
                  gamesOrder_[static_cast<std::size_t>(r)]);
    }
    setDifficulty();
}

// With a multiplier of 1.2 the rounds run at 1, 1.2, 1.32 and 1.452: the second round takes the
// full multiplier, later ones the average of the old value and its product.
void GamesHelper::setDifficulty() {
    if (firstGame_) {
        difficulty_ = 1.0f;
    } else if (doNotAlterDifficulty_) {
        difficulty_ = difficulty_ * difficultyMultiplierPerRound_;
        doNotAlterDifficulty_ = false;
    } else {
        difficulty_ = (difficulty_ + difficulty_ * difficultyMultiplierPerRound_) * 0.5f;
    }
}

}  // namespace game
