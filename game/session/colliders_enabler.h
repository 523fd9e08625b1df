// game/session/colliders_enabler.h — switches touch input on a micro-game's pieces on and off.
//
// Sits on each micro-game's object. The scene lists the fixed pieces' colliders; the micro-game
// adds and removes those of the pieces it makes at run time. Switching moves each listed
// collider's object between the layers "Default" (found by touch queries) and "Ignore Raycast"
// (not found); nothing else about the objects changes.
#pragma once

#include <vector>

#include "engine/core/component.h"

namespace game {

class CollidersEnabler : public engine::Component {
public:
    // Appends a collider to the list (a piece made at run time).
    void AddCollider(engine::Component* collider);
    // Removes the first occurrence of `collider`; a collider not in the list changes nothing.
    void RemoveCollider(engine::Component* collider);
    // `true`: every listed collider's object goes to "Default"; `false`: to "Ignore Raycast".
    void EnableColliders(bool b);

    // Scene setting: the colliders of the micro-game's fixed pieces (any collider component;
    // only its object's layer is switched). Absent (null) entries are skipped.
    std::vector<engine::Component*> colliders;
};

}  // namespace game
