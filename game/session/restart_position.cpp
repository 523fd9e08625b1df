/*
 * Records the position at Awake and writes it back at every disable.
 */
#include "game/session/restart_position.h"

#include "engine/core/transform.h"

namespace game {

void RestartPosition::Awake() {
    pos = transform().Position();
}

void RestartPosition::OnDisable() {
    transform().SetPosition(pos);
}

}  // namespace game
