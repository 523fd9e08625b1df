/*
 * Loses the micro-game when the object is touched or the device is moved while the object is
 * watched. Update compares each reading with a reference that is valid only while `first` is true;
 * it and OnTouchDown both end in Lose.
 */
#include "game/microgames/touchable_lose.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/physics/collider_2d.h"
#include "game/session/games.h"
#include "game/shell/base/sound_manager.h"

namespace game {

void TouchableLose::Awake() {
    col = gameObject().GetComponent<engine::Collider2D>();
}

void TouchableLose::OnEnable() {
    first = false;
}

void TouchableLose::Lose() {
    if (SoundManager::inst != nullptr) SoundManager::inst->PlayEffect(Sonidos::corteCable);
    if (game != nullptr) game->LostGame();
}

void TouchableLose::OnTouchDown() {
    Lose();
}

void TouchableLose::Update() {
    const bool watching = col != nullptr && col->Enabled() &&
                          col->gameObject().ActiveInHierarchy() &&
                          gameObject().Layer() != engine::Layers::IGNORE_RAYCAST;
    if (!watching) {
        first = false;
        return;
    }
    const engine::Vector3 a = engine::Input::Acceleration();
    // The frame that takes the reference compares it with itself and finds no change. Later, a
    // reference of 0.10 and a reading of 0.13 differ by 0.03, which exceeds the default 0.025.
    if (!first) {
        initial = a;
        first = true;
    }
    if (std::fabs(a.x - initial.x) > umbralPerderPorMovimiento ||
        std::fabs(a.y - initial.y) > umbralPerderPorMovimiento ||
        std::fabs(a.z - initial.z) > umbralPerderPorMovimiento) {
        Lose();
    }
}

}  // namespace game
