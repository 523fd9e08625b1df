// game/microgames/auto_scroll.h — scrolls a scroll view endlessly from top to bottom (a credits
// roll): at the bottom it starts again from the top.
#pragma once

#include "engine/core/component.h"

namespace engine {
class ScrollRect;
}

namespace game {

class auto_scroll : public engine::Component {
public:
    /// Scene setting: normalised units per second.
    float speed = 0.0f;

    void Start() override;
    void Update() override;

private:
    engine::ScrollRect* myScrollRect = nullptr;
};

}  // namespace game
