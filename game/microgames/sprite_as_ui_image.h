// game/microgames/sprite_as_ui_image.h — places a sprite relative to the upper-right corner.
//
// Before its first frame the reference object's position is taken as an offset from the upper-
// right corner of the main camera's visible rectangle.
#pragma once

#include "engine/core/component.h"

namespace engine {
class GameObject;
}

namespace game {

class SpriteAsUIImage : public engine::Component {
public:
    /// Scene setting: the reference object whose position is the offset.
    engine::GameObject* refUIImage = nullptr;

    void Start() override;
};

}  // namespace game
