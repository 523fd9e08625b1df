// game/microgames/auto_movable.h — a decorative sprite that drifts across the screen on its own.
//
// Before its first frame it picks left or right at random and widens the main camera's visible
// rectangle by its own size, so it wraps only once it is entirely off screen. Direction and
// bounds are fixed from then on.
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/microgames/auto_movement.h"

namespace engine {
class Camera;
class SpriteRenderer;
}  // namespace engine

namespace game {

class AutoMovable : public engine::Component {
public:
    /// Scene setting: world units per second; every object with this component sets it.
    float speed = 0.0f;

    void Start() override;
    void Update() override;

    /// True when the drift goes left (known after the first frame).
    bool Left() const { return left; }
    engine::Vector2 BoundsMin() const { return boundsMin; }
    engine::Vector2 BoundsMax() const { return boundsMax; }

private:
    std::unique_ptr<AutoMovement> m;
    bool left = false;
    engine::Vector2 boundsMin;
    engine::Vector2 boundsMax;
    engine::SpriteRenderer* sr = nullptr;
    engine::Camera* cam = nullptr;
};

}  // namespace game
