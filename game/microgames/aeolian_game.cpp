#include "game/microgames/aeolian_game.h"

#include "game/microgames/rotated.h"

namespace game {

void AeolianGame::RoundTime(float time) {
    if (rotated != nullptr) rotated->RoundTime(time);
}

}  // namespace game
