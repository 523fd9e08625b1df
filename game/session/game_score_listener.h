// game/session/game_score_listener.h — who hears about a finished game's scores.
//
// The session writes the scores to the player record at the game over; the listener (the main
// menu controller in the game) takes them online. The session owns this small interface so it
// never depends on the menu that shows it.
#pragma once

namespace game {

class GameScoreListener {
public:
    virtual ~GameScoreListener() = default;

    // The best score rose at this game over (called after the record is saved).
    virtual void PublicNewBestScore() = 0;
    // A game ended; the record's `actualScore` holds its score.
    virtual void PublicGameScore() = 0;
};

}  // namespace game
