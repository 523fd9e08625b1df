// engine/physics/physics_world.h — the 2D physics world: Box2D behind a small interface.
//
// One PhysicsWorld simulates every rigid body of the running scene. Bodies carry shapes (boxes
// and circles). The world knows nothing of scene objects: each body and shape holds an opaque
// owner pointer that the component layer (Rigidbody2D, Collider2D) sets and reads back, and
// point queries take a filter so that layer asks the scene which shapes count.
//
// Units are world units, seconds and degrees (angles and angular velocities), as the game's
// code speaks them; the conversion to Box2D's radians happens here and nowhere else.
//
// Step() advances the simulation by one fixed step; collision-begin events of that step are
// collected and read afterwards with BeginContacts(), so logic reacts at one known point of the
// frame and never from inside Box2D's solver.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <vector>

class b2Body;
class b2Fixture;
class b2World;

namespace engine {

class PhysicsShape;

/// How a body moves: static never moves, kinematic moves only when told, dynamic is simulated.
enum class BodyType { Static, Kinematic, Dynamic };

/// A simulated body; created and destroyed by PhysicsWorld.
class PhysicsBody {
public:
    BodyType Type() const;
    void SetType(BodyType type);

    /// Position in world units and rotation about z in degrees.
    float X() const;
    float Y() const;
    float Angle() const;
    /// Moves the body at once (a finger dragging it, a transform set by code); wakes it.
    void SetTransform(float x, float y, float angleDegrees);

    float VelocityX() const;
    float VelocityY() const;
    void SetVelocity(float x, float y);
    /// Angular velocity in degrees per second, counter-clockwise positive.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    /// Mass in mass units; the rotational inertia follows the shapes, scaled to this mass.
    float Mass() const;
    void SetMass(float mass);
    /// Linear drag: the fraction of velocity lost per second, roughly (Box2D linear damping).
    float LinearDrag() const;
    void SetLinearDrag(float drag);
    float AngularDrag() const;
    void SetAngularDrag(float drag);
    float GravityScale() const;
    void SetGravityScale(float scale);
    /// A frozen position keeps the body where it is while it may still turn (a turbine).
    bool PositionFrozen() const { return positionFrozen_; }
    void SetPositionFrozen(bool frozen);
    /// A frozen rotation keeps the body from turning.
    bool RotationFrozen() const;
    void SetRotationFrozen(bool frozen);

    /// An impulse at the centre of mass (changes velocity at once).
    void ApplyImpulse(float x, float y);
    /// An impulse at a world point: pushes and turns the body.
    void ApplyImpulseAtPoint(float x, float y, float pointX, float pointY);

    /// Takes part in the simulation; a disabled body is neither moved nor touched.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    void* Owner() const { return owner_; }

private:
    friend class PhysicsWorld;
    friend class PhysicsShape;
    PhysicsBody(b2Body* body, void* owner) : body_(body), owner_(owner) {}
    void ApplyMass();

    b2Body* body_;
    void* owner_;
    float mass_ = 1.0f;
    bool positionFrozen_ = false;
    float frozenX_ = 0.0f, frozenY_ = 0.0f;
};

/// What a new shape looks like, relative to its body's origin.
struct ShapeSettings {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    float halfWidth = 0.5f, halfHeight = 0.5f;  ///< box
    float radius = 0.5f;                        ///< circle
    float offsetX = 0.0f, offsetY = 0.0f;       ///< centre relative to the body
    bool sensor = false;                        ///< reports contacts but does not push
    float friction = 0.4f;                      ///< 0.4 and 0 bounciness are the usual 2D defaults
    float bounciness = 0.0f;
    void* owner = nullptr;  ///< the Collider2D, handed back by queries and contacts
};

/// A collision shape on a body.
class PhysicsShape {
public:
    PhysicsBody& Body() const { return *body_; }
    /// An inactive shape neither collides nor is found by queries (its object is hidden or
    /// its collider disabled); it keeps its ignored pairs.
    bool Active() const { return active_; }
    void SetActive(bool active);
    void* Owner() const { return owner_; }
    /// True when the world point lies inside the shape.
    bool Contains(float x, float y) const;
    /// Axis-aligned bounds in world units: min x, min y, max x, max y.
    void Bounds(float* minX, float* minY, float* maxX, float* maxY) const;

private:
    friend class PhysicsWorld;
    PhysicsShape(PhysicsBody* body, b2Fixture* fixture, void* owner)
        : body_(body), fixture_(fixture), owner_(owner) {}
    PhysicsBody* body_;
    b2Fixture* fixture_;
    void* owner_;
    bool active_ = true;
};

/// Two shapes that started touching during the last step.
struct ContactBegin {
    PhysicsShape* a;
    PhysicsShape* b;
};

class PhysicsWorld {
public:
    /// Gravity in world units per second², downwards by default as on Earth.
    explicit PhysicsWorld(float gravityX = 0.0f, float gravityY = -9.81f);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// A new body at (x, y) turned by `angleDegrees`; `owner` is handed back on queries.
    PhysicsBody* CreateBody(BodyType type, float x, float y, float angleDegrees, void* owner);
    /// Destroys the body and its shapes; contacts and ignored pairs with them are forgotten.
    void DestroyBody(PhysicsBody* body);

    /// Adds a shape to a body; its mass and inertia are updated.
    PhysicsShape* AddShape(PhysicsBody* body, const ShapeSettings& settings);
    void DestroyShape(PhysicsShape* shape);

    /// Ignoring a pair stops contacts between the two shapes from the next step on, including
    /// one already touching; un-ignoring lets them collide again.
    void IgnorePair(PhysicsShape* a, PhysicsShape* b, bool ignore = true);
    bool IsPairIgnored(const PhysicsShape* a, const PhysicsShape* b) const;
    /// Every shape whose collisions with `shape` are ignored (to carry them over to a new one).
    std::vector<PhysicsShape*> IgnoredPartners(const PhysicsShape* shape) const;

    /// The first active shape containing the world point that `accept` takes (a zero-length
    /// ray cast); null when there is none. Shapes of disabled bodies are skipped.
    using ShapeFilter = std::function<bool(const PhysicsShape&)>;
    PhysicsShape* ShapeAtPoint(float x, float y, const ShapeFilter& accept = {}) const;

    /// Advances the simulation by `seconds` (one fixed step); 0 or less does nothing.
    void Step(float seconds);
    /// Collision-begin events of the last Step(); valid until the next one.
    std::span<const ContactBegin> BeginContacts() const { return begins_; }

    int BodyCount() const { return static_cast<int>(bodies_.size()); }

private:
    class Listener;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Listener> listener_;
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;
    std::vector<std::unique_ptr<PhysicsShape>> shapes_;
    std::vector<ContactBegin> begins_;
    std::set<std::pair<PhysicsShape*, PhysicsShape*>> ignored_;  // lower first
};

}  // namespace engine
