/*
 * Wraps a Box2D world in bodies and shapes that speak degrees and carry a directly set mass. The
 * world owns its wrappers, and Box2D's user data points back at them, so callbacks and queries can
 * get from a fixture to its shape. Mass and frozen positions are kept in the wrapper and put back
 * whenever Box2D recomputes or moves them. A step collects the contacts that began, which stay
 * readable until the next step or until one of their shapes is destroyed.
 */
#include "engine/physics/physics_world.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/assert.h"

namespace engine {
namespace {

constexpr float DEG_TO_RAD = std::numbers::pi_v<float> / 180.0f;
constexpr float RAD_TO_DEG = 180.0f / std::numbers::pi_v<float>;
// Box2D's usual iteration counts; the game's scenes are small.
constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 3;

// Dynamic leaves the switch for the last return, so a value outside the enum also becomes a
// dynamic body.
b2BodyType ToBox2d(BodyType type) {
    switch (type) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

PhysicsShape* ShapeOf(b2Fixture* fixture) {
    return reinterpret_cast<PhysicsShape*>(fixture->GetUserData().pointer);
}

// Puts a pair in address order, so (a, b) and (b, a) name the same entry of the ignored set and
// one insert or erase covers both directions.
std::pair<PhysicsShape*, PhysicsShape*> Ordered(const PhysicsShape* a, const PhysicsShape* b) {
    auto* x = const_cast<PhysicsShape*>(a);  // the set only compares the addresses
    auto* y = const_cast<PhysicsShape*>(b);
    return x < y ? std::pair{x, y} : std::pair{y, x};
}

}  // namespace

// Box2D calls back into the world from inside its step: the filter consults the ignored
// pairs, and contact begins are only recorded here, to be read after the step.
class PhysicsWorld::Listener : public b2ContactFilter, public b2ContactListener {
public:
    explicit Listener(PhysicsWorld& world) : world_(world) {}
    // Called by Box2D for a candidate pair. Inactive shapes and ignored pairs are refused first;
    // the base class then applies Box2D's own category, mask and group rules.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const PhysicsShape* shapeA = ShapeOf(a);
        const PhysicsShape* shapeB = ShapeOf(b);
        if (!shapeA->Active() || !shapeB->Active()) return false;
        if (world_.IsPairIgnored(shapeA, shapeB)) return false;
        return b2ContactFilter::ShouldCollide(a, b);
    }
    // Box2D's world is locked during the step, so bodies and fixtures can't be created or
    // destroyed from here. Sensor contacts arrive here as well.
    void BeginContact(b2Contact* contact) override {
        world_.begins_.push_back(
            {ShapeOf(contact->GetFixtureA()), ShapeOf(contact->GetFixtureB())});
    }

private:
    PhysicsWorld& world_;
};

// ---- PhysicsBody ----

BodyType PhysicsBody::Type() const {
    switch (body_->GetType()) {
        case b2_staticBody:
            return BodyType::Static;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        case b2_dynamicBody:
            break;
    }
    return BodyType::Dynamic;
}

void PhysicsBody::SetType(BodyType type) {
    body_->SetType(ToBox2d(type));
    // Box2D recomputes the mass from the shapes when the type changes, so the chosen mass has to
    // be applied again.
    ApplyMass();
}

float PhysicsBody::X() const {
    return body_->GetPosition().x;
}
float PhysicsBody::Y() const {
    return body_->GetPosition().y;
}
float PhysicsBody::Angle() const {
    return body_->GetAngle() * RAD_TO_DEG;
}

void PhysicsBody::SetTransform(float x, float y, float angleDegrees) {
    body_->SetTransform({x, y}, angleDegrees * DEG_TO_RAD);
    // A sleeping body would otherwise stay asleep at its new place.
    body_->SetAwake(true);
    // The held position moves along; without this the next step would pull a frozen body back to
    // where it was frozen.
    frozenX_ = x;
    frozenY_ = y;
}

float PhysicsBody::VelocityX() const {
    return body_->GetLinearVelocity().x;
}
float PhysicsBody::VelocityY() const {
    return body_->GetLinearVelocity().y;
}
void PhysicsBody::SetVelocity(float x, float y) {
    // A frozen body ignores new velocities, so the zero set on freezing stays in place.
    if (positionFrozen_) return;
    body_->SetLinearVelocity({x, y});
}
float PhysicsBody::AngularVelocity() const {
    return body_->GetAngularVelocity() * RAD_TO_DEG;
}
void PhysicsBody::SetAngularVelocity(float degreesPerSecond) {
    body_->SetAngularVelocity(degreesPerSecond * DEG_TO_RAD);
}

float PhysicsBody::Mass() const {
    // The stored mass, not Box2D's figure, which is 0 for static and kinematic bodies.
    return mass_;
}
void PhysicsBody::SetMass(float mass) {
    ENGINE_ASSERT(mass > 0.0f, "PhysicsBody::SetMass: a body's mass must be positive");
    // Stored for every body type; a body that isn't dynamic takes it up when SetType makes it
    // dynamic.
    mass_ = mass;
    ApplyMass();
}

// Box2D derives mass and inertia from the shapes' density; the game sets the mass directly,
// so the shapes' own figures are scaled to that mass (a body without shapes gets the inertia
// of a unit disc).
void PhysicsBody::ApplyMass() {
    if (body_->GetType() != b2_dynamicBody) return;
    // Start from the shapes' own figures: without the reset, the values set by an earlier call
    // would be scaled instead of those of the present shapes.
    body_->ResetMassData();
    b2MassData data;
    body_->GetMassData(&data);
    if (data.mass > 0.0f) {
        // A 1 by 1 box at density 1 has mass 1; with a set mass of 5 the factor is 5 and the
        // inertia grows fivefold, while the centre stays where the shapes put it.
        const float factor = mass_ / data.mass;
        data.I *= factor;
        data.mass = mass_;
    } else {
        data.mass = mass_;
        data.center = {0.0f, 0.0f};
        // A disc of radius 1 has inertia m * r * r / 2, so mass 2 gives 1.
        data.I = 0.5f * mass_;
    }
    body_->SetMassData(&data);
}

float PhysicsBody::LinearDrag() const {
    return body_->GetLinearDamping();
}
void PhysicsBody::SetLinearDrag(float drag) {
    // Negative drag would speed the body up, so it counts as 0.
    body_->SetLinearDamping(std::max(drag, 0.0f));
}
float PhysicsBody::AngularDrag() const {
    return body_->GetAngularDamping();
}
void PhysicsBody::SetAngularDrag(float drag) {
    body_->SetAngularDamping(std::max(drag, 0.0f));
}
float PhysicsBody::GravityScale() const {
    return body_->GetGravityScale();
}
void PhysicsBody::SetGravityScale(float scale) {
    body_->SetGravityScale(scale);
}

void PhysicsBody::SetPositionFrozen(bool frozen) {
    positionFrozen_ = frozen;
    // Takes the present position as the one Step holds.
    frozenX_ = X();
    frozenY_ = Y();
    if (frozen) body_->SetLinearVelocity({0.0f, 0.0f});
}

bool PhysicsBody::RotationFrozen() const {
    return body_->IsFixedRotation();
}
void PhysicsBody::SetRotationFrozen(bool frozen) {
    body_->SetFixedRotation(frozen);
}

void PhysicsBody::ApplyImpulse(float x, float y) {
    // The last argument wakes a sleeping body, which would otherwise ignore the impulse.
    body_->ApplyLinearImpulseToCenter({x, y}, true);
}
void PhysicsBody::ApplyImpulseAtPoint(float x, float y, float pointX, float pointY) {
    // The point is in world coordinates; an impulse that passes beside the centre of mass also
    // turns the body.
    body_->ApplyLinearImpulse({x, y}, {pointX, pointY}, true);
}

bool PhysicsBody::Enabled() const {
    return body_->IsEnabled();
}
void PhysicsBody::SetEnabled(bool enabled) {
    body_->SetEnabled(enabled);
}

// ---- PhysicsShape ----

void PhysicsShape::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // Contacts that exist already were let through under the old state; refiltering makes Box2D
    // ask ShouldCollide about them again.
    fixture_->Refilter();
}

bool PhysicsShape::Contains(float x, float y) const {
    return fixture_->TestPoint({x, y});
}

void PhysicsShape::Bounds(float* minX, float* minY, float* maxX, float* maxY) const {
    b2AABB box;
    // Boxes and circles have a single child shape, hence index 0. The box is computed from the
    // body's present transform, so it is up to date even between steps.
    fixture_->GetShape()->ComputeAABB(&box, fixture_->GetBody()->GetTransform(), 0);
    *minX = box.lowerBound.x;
    *minY = box.lowerBound.y;
    *maxX = box.upperBound.x;
    *maxY = box.upperBound.y;
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(float gravityX, float gravityY)
    : world_(std::make_unique<b2World>(b2Vec2{gravityX, gravityY})),
      listener_(std::make_unique<Listener>(*this)) {
    world_->SetContactFilter(listener_.get());
    world_->SetContactListener(listener_.get());
}

PhysicsWorld::~PhysicsWorld() {
    // Box2D's bodies go with the world; our records only point at them.
    world_->SetContactListener(nullptr);
    // With both callbacks detached, the Box2D world holds no pointer to the listener while the
    // members are destroyed.
    world_->SetContactFilter(nullptr);
}

// The world keeps ownership; the returned pointer stays valid until DestroyBody or the end of the
// world, because the list holds pointers and its growth doesn't move the bodies.
PhysicsBody* PhysicsWorld::CreateBody(BodyType type, float x, float y, float angleDegrees,
                                      void* owner) {
    b2BodyDef def;
    def.type = ToBox2d(type);
    def.position = {x, y};
    def.angle = angleDegrees * DEG_TO_RAD;
    b2Body* raw = world_->CreateBody(&def);
    auto body = std::unique_ptr<PhysicsBody>(new PhysicsBody(raw, owner));
    raw->GetUserData().pointer = reinterpret_cast<uintptr_t>(body.get());
    body->frozenX_ = x;
    body->frozenY_ = y;
    // Gives a dynamic body its mass before it has any shape.
    body->ApplyMass();
    bodies_.push_back(std::move(body));
    return bodies_.back().get();
}

void PhysicsWorld::DestroyBody(PhysicsBody* body) {
    if (body == nullptr) return;
    for (b2Fixture* f = body->body_->GetFixtureList(); f != nullptr;) {
        // Read the successor first, since DestroyShape frees the fixture.
        b2Fixture* next = f->GetNext();
        DestroyShape(ShapeOf(f));
        f = next;
    }
    world_->DestroyBody(body->body_);
    // The wrapper goes last: its Box2D pointer was needed up to here, and `body` dangles
    // afterwards.
    std::erase_if(bodies_, [body](const auto& b) { return b.get() == body; });
}

PhysicsShape* PhysicsWorld::AddShape(PhysicsBody* body, const ShapeSettings& settings) {
    ENGINE_ASSERT(body != nullptr, "PhysicsWorld::AddShape: create the body first");
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (settings.kind == ShapeSettings::Kind::Box) {
        // The minimum keeps a flat or zero-sized box, or a circle of radius 0 below, from becoming
        // a shape without area.
        box.SetAsBox(std::max(settings.halfWidth, b2_linearSlop),
                     std::max(settings.halfHeight, b2_linearSlop),
                     {settings.offsetX, settings.offsetY}, 0.0f);
        def.shape = &box;
    } else {
        circle.m_radius = std::max(settings.radius, b2_linearSlop);
        circle.m_p = {settings.offsetX, settings.offsetY};
        def.shape = &circle;
    }
    // Any positive density would do, as ApplyMass scales the result to the body's mass; with 0 the
    // shapes would have no inertia to scale.
    def.density = 1.0f;
    def.friction = settings.friction;
    def.restitution = settings.bounciness;
    def.isSensor = settings.sensor;
    // The wrapper is made before its fixture so that the definition can carry its address; the
    // fixture is filled in once it exists.
    auto shape = std::unique_ptr<PhysicsShape>(new PhysicsShape(body, nullptr, settings.owner));
    def.userData.pointer = reinterpret_cast<uintptr_t>(shape.get());
    shape->fixture_ = body->body_->CreateFixture(&def);
    // Adding a fixture makes Box2D recompute the body's mass from density, so the set mass is
    // restored here.
    body->ApplyMass();
    shapes_.push_back(std::move(shape));
    return shapes_.back().get();
}

void PhysicsWorld::DestroyShape(PhysicsShape* shape) {
    if (shape == nullptr) return;
    // Drop ignored pairs and recorded contacts that name this shape first; they would keep a
    // dangling pointer, and a later shape at the same address could inherit its ignored pairs.
    std::erase_if(ignored_,
                  [shape](const auto& p) { return p.first == shape || p.second == shape; });
    std::erase_if(begins_, [shape](const ContactBegin& c) { return c.a == shape || c.b == shape; });
    PhysicsBody* body = shape->body_;
    body->body_->DestroyFixture(shape->fixture_);
    // The remaining shapes now determine centre and inertia, and the total is scaled back to the
    // set mass.
    body->ApplyMass();
    std::erase_if(shapes_, [shape](const auto& s) { return s.get() == shape; });
}

void PhysicsWorld::IgnorePair(PhysicsShape* a, PhysicsShape* b, bool ignore) {
    ENGINE_ASSERT(a != nullptr && b != nullptr, "PhysicsWorld::IgnorePair: both shapes must exist");
    if (ignore) {
        ignored_.insert(Ordered(a, b));
    } else {
        ignored_.erase(Ordered(a, b));
    }
    // Refilter makes Box2D ask the filter again for contacts that exist already.
    a->fixture_->Refilter();
    b->fixture_->Refilter();
}

bool PhysicsWorld::IsPairIgnored(const PhysicsShape* a, const PhysicsShape* b) const {
    return ignored_.contains(Ordered(a, b));
}

std::vector<PhysicsShape*> PhysicsWorld::IgnoredPartners(const PhysicsShape* shape) const {
    std::vector<PhysicsShape*> partners;
    // Pairs are sorted by address, so the shape can stand on either side.
    for (const auto& [a, b] : ignored_) {
        if (a == shape) partners.push_back(b);
        if (b == shape) partners.push_back(a);
    }
    return partners;
}

// Box2D's tree only offers candidates whose bounding boxes touch a tiny square around the point;
// the exact test follows. An empty filter accepts every shape, and where several match, the first
// one reported wins, in no promised order.
PhysicsShape* PhysicsWorld::ShapeAtPoint(float x, float y, const ShapeFilter& accept) const {
    struct Query : b2QueryCallback {
        b2Vec2 point;
        const ShapeFilter* accept;
        PhysicsShape* found = nullptr;
        bool ReportFixture(b2Fixture* fixture) override {
            PhysicsShape* shape = ShapeOf(fixture);
            // Returning true asks Box2D for the next candidate, false ends the query.
            if (!shape->Active() || !fixture->GetBody()->IsEnabled()) return true;
            if (!fixture->TestPoint(point)) return true;
            if (*accept && !(*accept)(*shape)) return true;
            found = shape;
            return false;
        }
    } query;
    query.point = {x, y};
    query.accept = &accept;
    b2AABB box;
    box.lowerBound = {x - b2_linearSlop, y - b2_linearSlop};
    box.upperBound = {x + b2_linearSlop, y + b2_linearSlop};
    world_->QueryAABB(&query, box);
    return query.found;
}

void PhysicsWorld::Step(float seconds) {
    // Cleared even for a step of no length, so contacts of the step before aren't reported twice.
    begins_.clear();
    if (seconds <= 0.0f) return;
    world_->Step(seconds, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    // A frozen position is held after the solver: the body keeps the turn it was given.
    for (auto& body : bodies_) {
        if (!body->positionFrozen_) continue;
        // The solver may have pushed the body, say from x = 2 to 2.1; it goes back to 2 with its
        // new angle, and the velocity is cleared so that it doesn't carry into the next step.
        body->body_->SetTransform({body->frozenX_, body->frozenY_}, body->body_->GetAngle());
        body->body_->SetLinearVelocity({0.0f, 0.0f});
    }
}

}  // namespace engine
