// game/microgames/auto_movement.h — the ways the micro-games' pieces move on their own.
//
// A strategy moves one object by one frame's worth each time it is called; it holds no state,
// so one instance of each is shared by every piece of a micro-game. The pieces keep their own
// bounds, speed and target and test arrival themselves. Frame time is scaled game time, so a
// paused game (time scale 0) stands still.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Transform;
}

namespace game {

class AutoMovement {
public:
    virtual ~AutoMovement() = default;
    /// Moves `transform` by one frame. Left and right use only the x bounds (wrap-around) and
    /// the speed; to-point uses only the speed and the target.
    virtual void Move(engine::Transform& transform, engine::Vector2 boundsMin,
                      engine::Vector2 boundsMax, float speed, engine::Vector2 target) const = 0;
};

/// Walks left along the object's own axis; re-enters at `boundsMax.x` once past `boundsMin.x`.
class AutoMoveLeft final : public AutoMovement {
public:
    void Move(engine::Transform& transform, engine::Vector2 boundsMin, engine::Vector2 boundsMax,
              float speed, engine::Vector2 target) const override;
};

/// Walks right along the object's own axis; re-enters at `boundsMin.x` once past `boundsMax.x`.
class AutoMoveRight final : public AutoMovement {
public:
    void Move(engine::Transform& transform, engine::Vector2 boundsMin, engine::Vector2 boundsMax,
              float speed, engine::Vector2 target) const override;
};

/// Walks straight to (target.x, target.y, 0) in local space and stops exactly on it.
class AutoMoveToPoint final : public AutoMovement {
public:
    void Move(engine::Transform& transform, engine::Vector2 boundsMin, engine::Vector2 boundsMax,
              float speed, engine::Vector2 target) const override;
};

}  // namespace game
