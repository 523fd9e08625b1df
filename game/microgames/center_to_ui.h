// game/microgames/center_to_ui.h — places a world object over a user-interface element.
//
// Before its first frame the element's screen position is converted by the main camera to a
// world point 5 units in front of it, and the object goes there plus the offsets.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class RectTransform;
}

namespace game {

class CenterToUI : public engine::Component {
public:
    /// Scene setting: the element to centre on.
    engine::RectTransform* uiRef = nullptr;
    float offsetX = 0.0f;
    float offsetY = -1.5f;

    void Start() override;
    /// Places the object at the stored world point plus the offsets (after editing them).
    void ApplyOffsets();

private:
    engine::Vector3 centerPos;
};

}  // namespace game
