// engine/core/transform.h — where a scene object stands: local position, rotation and scale
// relative to its parent, and the world values derived from them.
//
// The world is 2D: world rotation composes the z angles of the chain (degrees, counter-clockwise);
// x and y angles are kept as set (an animation may use them) but do not turn positions.
#pragma once

#include "engine/core/math.h"

namespace engine {

class GameObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; }
    // World position.
    Vector3 Position() const;
    void SetPosition(Vector3 world);

    // Local euler angles in degrees.
    Vector3 LocalEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(Vector3 e) { localEuler_ = e; }
    // World euler angles (z composed along the parents).
    Vector3 EulerAngles() const;
    void SetEulerAngles(Vector3 world);
    // Turns by `euler` degrees about the own axes.
    void Rotate(Vector3 euler) { localEuler_ += euler; }

    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s; }
    // World scale (the product along the parents; exact without rotated non-uniform parents).
    Vector3 LossyScale() const;

    // Moves by `delta`, along the own (rotated) axes for Space::Self, else in world axes.
    void Translate(Vector3 delta, Space space = Space::Self);

    // From this object's local space to world space, and back.
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // The own x and y axes in world space (unit length).
    Vector3 Right() const;
    Vector3 Up() const;

private:
    const Transform* ParentTransform() const;

    GameObject* owner_;
    Vector3 localPosition_;
    Vector3 localEuler_;
    Vector3 localScale_ = Vector3::One();
};

}  // namespace engine
