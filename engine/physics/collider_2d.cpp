/*
 * Gives scene objects their shapes in the physics world. Build creates the shape once, on the body
 * of the object's Rigidbody2D or on a static body of its own, and registers the collider with
 * Physics2D. Describe, supplied by the box and circle classes, gives the scaled size and the
 * unscaled offset; the caller then scales the offset. Enabling and disabling only switch the shape
 * on and off, while Physics2D calls FollowScale before a step to remake it when the scale changed.
 */
#include "engine/physics/collider_2d.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/physics/physics_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {
namespace {

// The object's scale in the world: its own times every parent's.
Vector2 WorldScale(const GameObject& object) {
    const Vector3 s = object.transform().LossyScale();
    return {s.x, s.y};
}

}  // namespace

void Collider2D::Awake() {
    Build();
}

// Returns at once when a shape exists, so Awake, OnEnable and Physics2D::IgnoreCollision may call
// it in any order.
void Collider2D::Build() {
    if (shape_ != nullptr) return;
    rigidbody_ = gameObject().GetComponent<Rigidbody2D>();
    PhysicsBody* body = nullptr;
    if (rigidbody_ != nullptr) {
        rigidbody_->EnsureBody();
        body = rigidbody_->Body();
    } else {
        const Vector3 p = transform().Position();
        ownBody_ = Physics2D::World().CreateBody(BodyType::Static, p.x, p.y,
                                                 transform().EulerAngles().z, this);
        body = ownBody_;
    }
    builtScale_ = WorldScale(gameObject());
    ShapeSettings settings = Describe(std::fabs(builtScale_.x), std::fabs(builtScale_.y));
    // The size takes the scale without its sign and the offset takes it with its sign, so a
    // mirrored object has its shape on the other side: scale -2, size 1 and offset 0.5 give a half
    // width of 1 and an offset of -1.
    settings.offsetX *= builtScale_.x;
    settings.offsetY *= builtScale_.y;
    settings.sensor = isTrigger;
    settings.owner = this;
    shape_ = Physics2D::World().AddShape(body, settings);
    shape_->SetActive(Enabled() && gameObject().ActiveInHierarchy());
    generation_ = Physics2D::Generation();
    Physics2D::Track(this);
}

void Collider2D::FollowScale() {
    if (shape_ == nullptr) return;
    const Vector2 scale = WorldScale(gameObject());
    if (scale.x == builtScale_.x && scale.y == builtScale_.y) return;
    // Box2D shapes cannot be resized: the shape is made again (its ignored pairs go with it,
    // so they are carried over).
    PhysicsWorld& world = Physics2D::World();
    // Read first, because DestroyShape erases the pairs and frees the shape that also leads to the
    // body.
    const std::vector<PhysicsShape*> ignoredWith = world.IgnoredPartners(shape_);
    PhysicsBody* body = &shape_->Body();
    world.DestroyShape(shape_);
    builtScale_ = scale;
    ShapeSettings settings = Describe(std::fabs(scale.x), std::fabs(scale.y));
    settings.offsetX *= scale.x;
    settings.offsetY *= scale.y;
    settings.sensor = isTrigger;
    settings.owner = this;
    shape_ = world.AddShape(body, settings);
    shape_->SetActive(Enabled() && gameObject().ActiveInHierarchy());
    for (PhysicsShape* other : ignoredWith)
        world.IgnorePair(shape_, other);
}

void Collider2D::OnEnable() {
    Build();
    // The object may have moved while it was hidden, when Simulate skips its static body.
    if (ownBody_ != nullptr) {
        const Vector3 p = transform().Position();
        ownBody_->SetTransform(p.x, p.y, transform().EulerAngles().z);
    }
    shape_->SetActive(true);
}

void Collider2D::OnDisable() {
    if (shape_ != nullptr) shape_->SetActive(false);
}

Collider2D::~Collider2D() {
    Physics2D::Forget(this);
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    return shape_ != nullptr && shape_->Contains(point.x, point.y);
}

ShapeSettings BoxCollider2D::Describe(float sx, float sy) const {
    ShapeSettings s;
    s.kind = ShapeSettings::Kind::Box;
    s.halfWidth = size.x * sx * 0.5f;
    s.halfHeight = size.y * sy * 0.5f;
    s.offsetX = offset.x;
    s.offsetY = offset.y;
    return s;
}

ShapeSettings CircleCollider2D::Describe(float sx, float sy) const {
    ShapeSettings s;
    s.kind = ShapeSettings::Kind::Circle;
    s.radius = radius * std::max(sx, sy);
    s.offsetX = offset.x;
    s.offsetY = offset.y;
    return s;
}

}  // namespace engine
