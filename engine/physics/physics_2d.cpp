/*
 * Keeps the one physics world and the lists of bodies and colliders that live in it, and carries
 * movement between scene objects and that world. In a step, Simulate pushes positions set by code
 * into the bodies, advances the world, writes the results back and then tells collision receivers.
 * Components enter the lists through Track and leave through Forget. Reset drops the world and
 * raises the generation, which is how Forget recognises parts that went with an earlier world.
 * Install ties the steps to a runtime and starts it with an empty world.
 */
#include "engine/physics/physics_2d.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {
namespace {

struct State {
    std::unique_ptr<PhysicsWorld> world;
    int generation = 1;
    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
    std::vector<ContactBegin> begins;  // reused: a copy of the step's events to dispatch
    Runtime* installedOn = nullptr;
    int systemId = 0;
};

State& S() {
    static State state;
    return state;
}

int IgnoreRaycastLayer() {
    return Layers::IGNORE_RAYCAST;
}

bool Touchable(const Collider2D& collider) {
    return collider.Enabled() && collider.gameObject().ActiveInHierarchy() &&
           collider.gameObject().Layer() != IgnoreRaycastLayer();
}

// Runs once for each side of a contact, with the roles swapped. The object is checked here because
// an earlier receiver may have hidden it: if Tell(a, b) hides b's object, Tell(b, a) does nothing.
void Tell(Collider2D* own, Collider2D* other) {
    GameObject& object = own->gameObject();
    if (!object.ActiveInHierarchy()) return;
    const Collision2D collision{other, own, &other->gameObject()};
    for (CollisionReceiver* receiver : object.GetComponents<CollisionReceiver>()) {
        receiver->OnCollisionEnter2D(collision);
    }
}

}  // namespace

PhysicsWorld& Physics2D::World() {
    State& s = S();
    if (!s.world) s.world = std::make_unique<PhysicsWorld>(0.0f, DEFAULT_GRAVITY);
    return *s.world;
}

void Physics2D::Reset() {
    State& s = S();
    s.world.reset();
    ++s.generation;
    s.bodies.clear();
    s.colliders.clear();
    s.begins.clear();
}

int Physics2D::Generation() {
    return S().generation;
}

void Physics2D::Track(Rigidbody2D* body) {
    S().bodies.push_back(body);
}
void Physics2D::Track(Collider2D* collider) {
    S().colliders.push_back(collider);
}

void Physics2D::Forget(Rigidbody2D* body) {
    State& s = S();
    // After a Reset the body is already gone with its world, and the lists were emptied then.
    if (body->body_ == nullptr || body->generation_ != s.generation) return;
    // The body's shapes go with it: the colliders on it must not destroy them again.
    for (Collider2D* c : s.colliders) {
        if (c->rigidbody_ == body) {
            c->shape_ = nullptr;
            c->rigidbody_ = nullptr;
        }
    }
    s.world->DestroyBody(body->body_);
    body->body_ = nullptr;
    std::erase(s.bodies, body);
}

void Physics2D::Forget(Collider2D* collider) {
    State& s = S();
    std::erase(s.colliders, collider);
    // A collider that was never built still has generation 0, while the counter starts at 1, so it
    // leaves here with nothing to destroy.
    if (collider->generation_ != s.generation || !s.world) return;
    if (collider->ownBody_ != nullptr) {
        s.world->DestroyBody(collider->ownBody_);  // takes the shape with it
    } else if (collider->shape_ != nullptr) {
        s.world->DestroyShape(collider->shape_);
    }
    collider->ownBody_ = nullptr;
    collider->shape_ = nullptr;
}

// Records the placement as well as applying it, so Simulate can tell by comparison whether code
// moved the object afterwards. The body must exist.
void Physics2D::PlaceBody(Rigidbody2D& body) {
    const Vector3 p = body.transform().Position();
    const float angle = body.transform().EulerAngles().z;
    body.body_->SetTransform(p.x, p.y, angle);
    body.placedX_ = p.x;
    body.placedY_ = p.y;
    body.placedAngle_ = angle;
}

void Physics2D::Simulate(float seconds) {
    if (seconds <= 0.0f) return;
    State& s = S();
    PhysicsWorld& world = World();

    // Objects moved by code since the last step take their bodies along.
    for (Rigidbody2D* rb : s.bodies) {
        if (rb->body_ == nullptr || !rb->body_->Enabled()) continue;
        const Vector3 p = rb->transform().Position();
        if (p.x != rb->placedX_ || p.y != rb->placedY_ ||
            rb->transform().EulerAngles().z != rb->placedAngle_) {
            PlaceBody(*rb);
        }
    }
    for (Collider2D* c : s.colliders) {
        if (!c->gameObject().ActiveInHierarchy()) continue;
        // Runs before the position check and before the step, so contacts are found with the new
        // size.
        c->FollowScale();
        if (c->ownBody_ != nullptr) {
            const Vector3 p = c->transform().Position();
            if (p.x != c->ownBody_->X() || p.y != c->ownBody_->Y()) {
                c->ownBody_->SetTransform(p.x, p.y, c->transform().EulerAngles().z);
            }
        }
    }

    world.Step(seconds);

    for (Rigidbody2D* rb : s.bodies) {
        PhysicsBody* body = rb->body_;
        if (body == nullptr || !body->Enabled() || body->Type() == BodyType::Static) continue;
        Transform& t = rb->transform();
        // Only x, y and the turn about z come from the physics; the object's depth and its other
        // two angles are kept.
        t.SetPosition(Vector3{body->X(), body->Y(), t.Position().z});
        Vector3 rotation = t.EulerAngles();
        rotation.z = body->Angle();
        t.SetEulerAngles(rotation);
        // Without this the next Simulate would take the solver's own movement for a move by code
        // and place the body again.
        rb->placedX_ = body->X();
        rb->placedY_ = body->Y();
        rb->placedAngle_ = body->Angle();
    }

    // Receivers may hide objects or ignore pairs: dispatch from a copy of the events.
    s.begins.assign(world.BeginContacts().begin(), world.BeginContacts().end());
    for (const ContactBegin& contact : s.begins) {
        auto* a = static_cast<Collider2D*>(contact.a->Owner());
        auto* b = static_cast<Collider2D*>(contact.b->Owner());
        if (a == nullptr || b == nullptr) continue;
        Tell(a, b);
        Tell(b, a);
    }
}

Collider2D* Physics2D::OverlapPoint(Vector2 point) {
    // The world tests activity and the point first; the filter adds what only the scene knows,
    // such as the layer.
    PhysicsShape* shape = World().ShapeAtPoint(point.x, point.y, [](const PhysicsShape& sh) {
        const auto* c = static_cast<const Collider2D*>(sh.Owner());
        return c != nullptr && Touchable(*c);
    });
    return shape ? static_cast<Collider2D*>(shape->Owner()) : nullptr;
}

void Physics2D::IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore) {
    if (a == nullptr || b == nullptr || a == b) return;
    // Ignored pairs are kept by shape, so both shapes have to exist; this may run before either
    // collider's Awake.
    a->Build();
    b->Build();
    if (a->shape_ == nullptr || b->shape_ == nullptr) return;
    World().IgnorePair(a->shape_, b->shape_, ignore);
}

void Physics2D::Install(Runtime& runtime) {
    State& s = S();
    // Installing twice on one runtime keeps one step per fixed step.
    if (s.installedOn == &runtime) runtime.RemoveSystem(s.systemId);
    Reset();
    s.installedOn = &runtime;
    s.systemId =
        runtime.AddSystem(FramePhase::FixedStep, [] { Simulate(Runtime::FIXED_DELTA_TIME); });
    InstallTouchPicker();
}

}  // namespace engine
