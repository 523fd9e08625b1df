// game/session/game_feedback.h — who shows the moments of play: an enemy crushed, points earned,
// the energy meter filling, a micro-game starting, the last seconds of the time meter, the score
// in the play's bar.
//
// The session tells its listener (the session's look in the game) at the moment each happens;
// the listener only draws and shakes, it never reports back, so what it shows cannot change
// points, timings or the order of endings. The session owns this small interface so it never
// depends on the look that answers it.
#pragma once

#include <string>

#include "engine/core/math.h"

namespace game {

class GameFeedback {
public:
    virtual ~GameFeedback() = default;

    // A touch squashed an enemy at `world` (its position when it was hit).
    virtual void EnemyCrushed(engine::Vector3 world) = 0;
    // A won micro-game added `points` to the game's score.
    virtual void PointsEarned(int points) = 0;
    // The energy meter rose to `value` (0..1 and beyond).
    virtual void EnergyAdded(float value) = 0;
    // Play of a micro-game began without an explanation (the second round on): its verb.
    virtual void PlayStarted(const std::string& verbo) { (void)verbo; }
    // Every frame of play: the seconds left on the time meter.
    virtual void TimeLeft(float seconds) { (void)seconds; }
    // The play's bar now shows `total` points.
    virtual void ScoreShown(int total) { (void)total; }
};

}  // namespace game
