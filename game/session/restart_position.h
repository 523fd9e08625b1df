// game/session/restart_position.h — puts a moving piece back where the scene placed it each
// time its object is hidden, so every play of a micro-game starts from the same layout.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace game {

class RestartPosition : public engine::Component {
public:
    void Awake() override;
    void OnDisable() override;

    // The object's position when the component was created.
    engine::Vector3 pos;
};

}  // namespace game
