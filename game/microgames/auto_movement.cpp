/*
 * Moves a transform by one frame's step in local space, either sideways with wrap-around or
 * towards a point. Each call works from the current position and its arguments alone, so callers
 * can switch strategy between frames.
 */
#include "game/microgames/auto_movement.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace game {

// The wrap test comes before the step, so a piece may stand one step beyond a bound for a
// frame; the comparisons are strict.
void AutoMoveLeft::Move(engine::Transform& transform, engine::Vector2 boundsMin,
                        engine::Vector2 boundsMax, float speed, engine::Vector2) const {
    engine::Vector3 local = transform.LocalPosition();
    // With bounds -10 to 10, a piece at -10.1 is put at 10 and then still takes this frame's step,
    // while one exactly at -10 walks on.
    if (boundsMin.x > local.x)
        transform.SetLocalPosition(engine::Vector3{boundsMax.x, local.y, local.z});
    transform.Translate({-speed * engine::Time::DeltaTime(), 0.0f, 0.0f});
}

void AutoMoveRight::Move(engine::Transform& transform, engine::Vector2 boundsMin,
                         engine::Vector2 boundsMax, float speed, engine::Vector2) const {
    engine::Vector3 local = transform.LocalPosition();
    if (boundsMax.x < local.x)
        transform.SetLocalPosition(engine::Vector3{boundsMin.x, local.y, local.z});
    transform.Translate({speed * engine::Time::DeltaTime(), 0.0f, 0.0f});
}

void AutoMoveToPoint::Move(engine::Transform& transform, engine::Vector2, engine::Vector2,
                           float speed, engine::Vector2 target) const {
    const engine::Vector3 current = transform.LocalPosition();
    // The goal's z is 0, so a piece at another depth also moves in z.
    const engine::Vector3 goal{target.x, target.y, 0.0f};
    const float maxStep = speed * engine::Time::DeltaTime();
    const float dx = goal.x - current.x, dy = goal.y - current.y, dz = goal.z - current.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Snapping prevents overshoot, and with a step of zero or more it also catches distance 0
    // before the division below.
    if (distance <= maxStep) {
        transform.SetLocalPosition(goal);
        return;
    }
    // From (0, 0) to (3, 4) the distance is 5; a step of 1 gives f = 0.2 and the position (0.6,
    // 0.8).
    const float f = maxStep / distance;
    transform.SetLocalPosition(
        engine::Vector3{current.x + dx * f, current.y + dy * f, current.z + dz * f});
}

}  // namespace game
