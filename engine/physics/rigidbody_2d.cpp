/*
 * Ties a scene object to one body in the physics world, created from the object's transform on
 * first need. Awake, OnEnable and the calls that set a velocity or add an impulse create it when
 * it is missing, while the getters and SetDrag also work without one. Physics2D tracks the
 * component from the body's creation until the destructor.
 */
#include "engine/physics/rigidbody_2d.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics_2d.h"

namespace engine {

void Rigidbody2D::EnsureBody() {
    if (body_ != nullptr) return;
    const Vector3 p = transform().Position();
    body_ = Physics2D::World().CreateBody(bodyType, p.x, p.y, transform().EulerAngles().z, this);
    generation_ = Physics2D::Generation();
    // The remembered pose starts equal to the body's, so a new body does not look moved by code.
    placedX_ = p.x;
    placedY_ = p.y;
    placedAngle_ = transform().EulerAngles().z;
    ApplySettings();
    Physics2D::Track(this);
}

void Rigidbody2D::ApplySettings() {
    if (body_ == nullptr) return;
    body_->SetType(bodyType);
    // A mass of zero or less becomes 1 on the body; the field keeps its value.
    body_->SetMass(mass > 0.0f ? mass : 1.0f);
    body_->SetLinearDrag(drag);
    body_->SetAngularDrag(angularDrag);
    body_->SetGravityScale(gravityScale);
    body_->SetPositionFrozen(freezePosition);
    body_->SetRotationFrozen(freezeRotation);
}

void Rigidbody2D::Awake() {
    EnsureBody();
}

void Rigidbody2D::OnEnable() {
    EnsureBody();
    // Placed before it is enabled, so the body does not rejoin the simulation at its old position.
    Physics2D::PlaceBody(*this);
    body_->SetEnabled(true);
}

void Rigidbody2D::OnDisable() {
    if (body_ != nullptr) body_->SetEnabled(false);
}

Rigidbody2D::~Rigidbody2D() {
    Physics2D::Forget(this);
}

Vector2 Rigidbody2D::Velocity() const {
    return body_ ? Vector2{body_->VelocityX(), body_->VelocityY()} : Vector2{};
}
void Rigidbody2D::SetVelocity(Vector2 velocity) {
    EnsureBody();
    body_->SetVelocity(velocity.x, velocity.y);
}
float Rigidbody2D::AngularVelocity() const {
    return body_ ? body_->AngularVelocity() : 0.0f;
}
void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    EnsureBody();
    body_->SetAngularVelocity(degreesPerSecond);
}
float Rigidbody2D::Drag() const {
    return body_ ? body_->LinearDrag() : drag;
}
void Rigidbody2D::SetDrag(float value) {
    drag = value;
    if (body_ != nullptr) body_->SetLinearDrag(value);
}
void Rigidbody2D::AddImpulse(Vector2 impulse) {
    EnsureBody();
    body_->ApplyImpulse(impulse.x, impulse.y);
}
void Rigidbody2D::AddImpulseAtPosition(Vector2 impulse, Vector2 worldPoint) {
    EnsureBody();
    body_->ApplyImpulseAtPoint(impulse.x, impulse.y, worldPoint.x, worldPoint.y);
}

}  // namespace engine
