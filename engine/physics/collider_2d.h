// engine/physics/collider_2d.h — the shape of a scene object for collisions and touches.
//
// A collider on an object with a Rigidbody2D is part of that body; on an object without one it
// is a static shape of its own that follows the object. The collider's size is given unscaled
// and follows the object's scale in the world (a mirrored object keeps its shape). Touch
// queries and Physics2D::OverlapPoint find colliders of shown objects whose layer is not
// "Ignore Raycast"; a disabled collider is not found and does not collide.
//
// Components that want to hear of collisions implement CollisionReceiver; those that want to
// hear of touches implement TouchReceiver (engine/input/input.h).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

/// What a component hears when its object's collider starts touching another.
struct Collision2D {
    Collider2D* collider = nullptr;       ///< the other object's collider
    Collider2D* otherCollider = nullptr;  ///< this object's collider
    GameObject* gameObject = nullptr;     ///< the other object
};

/// Implemented by components that react to collisions of their object.
class CollisionReceiver {
public:
    virtual ~CollisionReceiver() = default;
    /// Called after the physics step in which the two colliders began to touch.
    virtual void OnCollisionEnter2D(const Collision2D& collision) = 0;
};

class Collider2D : public Component {
public:
    /// Centre of the shape relative to the object, unscaled.
    Vector2 offset;
    /// A trigger reports contacts but does not push.
    bool isTrigger = false;

    // A disabled collider (Component::SetEnabled(false)) neither collides nor is found by
    // touches.

    /// The body the shape belongs to, or null for a static collider.
    Rigidbody2D* AttachedRigidbody() const { return rigidbody_; }
    /// True when the world point lies inside the shape.
    bool OverlapPoint(Vector2 point) const;

    PhysicsShape* Shape() const { return shape_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~Collider2D() override;

protected:
    /// The shape at a scale of (sx, sy), relative to the body's origin.
    virtual ShapeSettings Describe(float sx, float sy) const = 0;

private:
    friend class Physics2D;
    void Build();
    void Destroy();
    // Rebuilds the shape when the object's scale in the world changed since it was built.
    void FollowScale();

    Rigidbody2D* rigidbody_ = nullptr;
    PhysicsBody* ownBody_ = nullptr;  // the static body of a collider without a Rigidbody2D
    PhysicsShape* shape_ = nullptr;
    Vector2 builtScale_;
    int generation_ = 0;  // the world the shape lives in (Physics2D::Reset starts a new one)
};

/// A box, `size` wide and high before scaling.
class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1.0f, 1.0f};

protected:
    ShapeSettings Describe(float sx, float sy) const override;
};

/// A circle; the larger of the two scale factors scales the radius.
class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

protected:
    ShapeSettings Describe(float sx, float sy) const override;
};

}  // namespace engine
