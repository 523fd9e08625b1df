/*
 * Derives world values by walking up the parent chain on each call; nothing is cached, so a change
 * to a parent shows at once in its children. Setters convert the world value back and store only
 * local fields.
 */
#include "engine/core/transform.h"

#include <cmath>

#include "engine/core/game_object.h"

namespace engine {
namespace {
Vector3 RotateZ(Vector3 v, float degrees) {
    const float r = degrees * Mathf::DEG2RAD;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

const Transform* Transform::ParentTransform() const {
    GameObject* parent = owner_->Parent();
    return parent ? &parent->transform() : nullptr;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    // Scale, then turn, then move: with scale 2, z 90 and position (5, 0), the point (1, 0)
    // becomes (2, 0), (0, 2) and finally (5, 2).
    Vector3 p = RotateZ(Vector3::Scale(local, localScale_), localEuler_.z) + localPosition_;
    const Transform* parent = ParentTransform();
    return parent ? parent->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Transform* parent = ParentTransform();
    // Undoes the outermost parent first, then each level's move, turn and scale, the reverse of
    // TransformPoint.
    Vector3 p = parent ? parent->InverseTransformPoint(world) : world;
    p = RotateZ(p - localPosition_, -localEuler_.z);
    // An axis scaled to 0 has no inverse; it gives 0 instead of infinity or NaN.
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

Vector3 Transform::Position() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    const Transform* parent = ParentTransform();
    localPosition_ = parent ? parent->InverseTransformPoint(world) : world;
}

Vector3 Transform::EulerAngles() const {
    const Transform* parent = ParentTransform();
    if (!parent) return localEuler_;
    Vector3 p = parent->EulerAngles();
    // Parent 350 plus local 20 gives 10. fmod keeps the sign, so negative sums stay negative, and
    // a root's angle is returned unwrapped.
    return {localEuler_.x, localEuler_.y, std::fmod(p.z + localEuler_.z, 360.0f)};
}

void Transform::SetEulerAngles(Vector3 world) {
    const Transform* parent = ParentTransform();
    const float parentZ = parent ? parent->EulerAngles().z : 0.0f;
    localEuler_ = {world.x, world.y, world.z - parentZ};
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = ParentTransform();
    return parent ? Vector3::Scale(parent->LossyScale(), localScale_) : localScale_;
}

Vector3 Transform::Right() const {
    return RotateZ({1, 0, 0}, EulerAngles().z);
}
Vector3 Transform::Up() const {
    return RotateZ({0, 1, 0}, EulerAngles().z);
}

void Transform::Translate(Vector3 delta, Space space) {
    // Only the direction is turned; scale does not stretch delta, which stays a world distance.
    if (space == Space::Self) delta = RotateZ(delta, EulerAngles().z);
    SetPosition(Position() + delta);
}

}  // namespace engine
