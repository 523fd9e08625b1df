// game/microgames/attach_to_camera_pos.h — pins a sprite near the lower-right screen corner.
//
// Before its first frame the sprite's centre goes one sprite width left of the visible right
// edge and one sprite height above the bottom edge.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Camera;
}

namespace game {

class attachToCameraPos : public engine::Component {
public:
    void Start() override;

private:
    engine::Camera* cam = nullptr;
};

}  // namespace game
