// engine/physics/rigidbody_2d.h — a simulated 2D body on a scene object.
//
// Put a Rigidbody2D on an object and add its colliders (BoxCollider2D, CircleCollider2D) to the
// same object: the physics step then moves the object. The body follows the object both ways:
// after each step the object's position and rotation about z take the body's, and an object
// moved by code (a finger dragging it) moves its body before the next step. Hiding the object
// takes the body out of the simulation; showing it puts it back where the object is.
//
// Settings (mass, drags, gravity scale, constraints) may be set before or after the object is
// first shown; they apply at once.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Rigidbody2D : public Component {
public:
    /// Dynamic bodies are simulated, kinematic ones move only by velocity or code, static ones
    /// never move.
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.0f;
    /// Linear drag, the usual name of linear damping (velocity lost per second, roughly).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    float gravityScale = 1.0f;
    /// Keeps the body where it is; it may still turn (a turbine on its axle).
    bool freezePosition = false;
    bool freezeRotation = false;

    /// Applies the settings above to the live body (after changing them at run time).
    void ApplySettings();

    Vector2 Velocity() const;
    void SetVelocity(Vector2 velocity);
    /// Degrees per second, counter-clockwise positive.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    /// The current linear drag of the live body.
    float Drag() const;
    void SetDrag(float value);

    /// An impulse at the centre: velocity changes by impulse / mass at once.
    void AddImpulse(Vector2 impulse);
    /// An impulse at a world point: pushes and turns the body.
    void AddImpulseAtPosition(Vector2 impulse, Vector2 worldPoint);

    /// The live body; created the first time the object is shown.
    PhysicsBody* Body() const { return body_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody2D() override;

private:
    friend class Physics2D;
    friend class Collider2D;
    void EnsureBody();
    PhysicsBody* body_ = nullptr;
    int generation_ = 0;  // the world the body lives in (Physics2D::Reset starts a new one)
    // Where the last step (or placement) left the object, to notice code moving it.
    float placedX_ = 0.0f, placedY_ = 0.0f, placedAngle_ = 0.0f;
};

}  // namespace engine
