/*
 * Touch input is switched by moving the layers of listed objects; a collider added after a switch
 * keeps its layer until the next EnableColliders call.
 */
#include "game/session/colliders_enabler.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"

namespace game {

void CollidersEnabler::AddCollider(engine::Component* collider) {
    colliders.push_back(collider);
}

void CollidersEnabler::RemoveCollider(engine::Component* collider) {
    auto found = std::find(colliders.begin(), colliders.end(), collider);
    // Erases one entry, so a collider added twice is still switched until removed again.
    if (found != colliders.end()) colliders.erase(found);
}

void CollidersEnabler::EnableColliders(bool b) {
    // Looked up on the first call, then shared by every instance.
    static const int DEFAULT_LAYER = engine::Layers::NameToLayer("Default");
    static const int IGNORE_RAYCAST_LAYER = engine::Layers::NameToLayer("Ignore Raycast");
    for (engine::Component* collider : colliders) {
        if (collider == nullptr) continue;
        collider->gameObject().SetLayer(b ? DEFAULT_LAYER : IGNORE_RAYCAST_LAYER);
    }
}

}  // namespace game
