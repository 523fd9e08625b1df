/*
 * Passes the session controller and the round time on to the turbine, and does nothing when none
 * is set.
 */
#include "game/microgames/aeolian_game.h"

#include "engine/core/game_object.h"
#include "game/microgames/rotated.h"
#include "game/session/games.h"

namespace game {

void AeolianGame::Load() {
    // A controller set in the scene is kept.
    if (rotated != nullptr && rotated->games == nullptr) {
        rotated->games = gameObject().GetComponentInParent<Games>();
    }
}

void AeolianGame::RoundTime(float time) {
    if (rotated != nullptr) rotated->RoundTime(time);
}

}  // namespace game
