/*
 * Exercises the physics world directly, without scenes or components. Tests create bodies, attach
 * shapes to them, advance the world in fixed steps and read back motion, contacts or point
 * queries. Contacts are collected after every single step, so tests that count them use the loop
 * in the two-box scene instead of the plain stepping helper. That scene is shared by the tests for
 * collisions, ignored pairs, inactive shapes and destruction.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Fifty of these steps make one second, which the expected distances and angles below rely on.
constexpr float STEP = 0.02f;

void Steps(PhysicsWorld& world, int steps) {
    for (int i = 0; i < steps; ++i)
        world.Step(STEP);
}

// Takes the half extent, so 0.5 gives a box one unit wide and high.
ShapeSettings Box(float half) {
    ShapeSettings s;
    s.halfWidth = s.halfHeight = half;
    return s;
}

TEST(PhysicsWorld, ImpulseMassDragAndGravity) {
    PhysicsWorld world;
    PhysicsBody* floating = world.CreateBody(BodyType::Dynamic, 0, 0, 0, nullptr);
    world.AddShape(floating, Box(0.5f));
    floating->SetGravityScale(0);
    floating->SetMass(2);
    floating->ApplyImpulse(4, 0);
    // The velocity changes as soon as the impulse is applied, before any step: 4 / 2 = 2.
    EXPECT_FLOAT_EQ(floating->VelocityX(), 2.0f);  // impulse / mass

    // Placed ten units away so that the two bodies cannot touch and disturb each other's numbers.
    PhysicsBody* falling = world.CreateBody(BodyType::Dynamic, 10, 0, 0, nullptr);
    world.AddShape(falling, Box(0.5f));

    // The floating body already has a velocity of 2 here, so a step of zero length must leave even
    // a moving body in place.
    world.Step(0);  // a stopped clock moves nothing
    EXPECT_FLOAT_EQ(floating->X(), 0.0f);
    EXPECT_FLOAT_EQ(falling->Y(), 0.0f);

    Steps(world, 50);
    EXPECT_NEAR(floating->X(), 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(floating->Y(), 0.0f);
    EXPECT_LT(falling->Y(), -4.0f);

    // Decay at rate 5 for one second leaves about 2·e^-5, or 0.013. The two bounds check that drag
    // slows the body strongly but never turns it back.
    floating->SetLinearDrag(5);
    Steps(world, 50);
    EXPECT_LT(floating->VelocityX(), 0.05f);
    EXPECT_GT(floating->VelocityX(), 0.0f);
}

TEST(PhysicsWorld, FrozenPositionOnlyTurnsAndAngularVelocityIsInDegrees) {
    PhysicsWorld world;
    PhysicsBody* turbine = world.CreateBody(BodyType::Dynamic, 1, 2, 0, nullptr);
    world.AddShape(turbine, Box(1));
    turbine->SetPositionFrozen(true);
    turbine->ApplyImpulseAtPoint(0, 5, 2, 2);  // a push up on the right edge turns it left
    Steps(world, 10);
    EXPECT_FLOAT_EQ(turbine->X(), 1.0f);
    EXPECT_FLOAT_EQ(turbine->Y(), 2.0f);
    EXPECT_GT(turbine->AngularVelocity(), 0.0f);

    turbine->SetAngularVelocity(90);
    // Resets the angle to zero without clearing the spin just set, so one second at 90 degrees per
    // second ends at 90 degrees.
    turbine->SetTransform(1, 2, 0);
    Steps(world, 50);
    EXPECT_NEAR(turbine->Angle(), 90.0f, 0.5f);
    EXPECT_NEAR(turbine->AngularVelocity(), 90.0f, 0.01f);
}

// Two boxes slide into each other; the begin event comes once, after the step.
struct Crash {
    // The members initialise in this order, which matters: bodies need the world, and shapes need
    // their bodies. Zero gravity keeps both boxes on the line y = 0.
    PhysicsWorld world{0, 0};
    PhysicsBody* left = world.CreateBody(BodyType::Dynamic, -2, 0, 0, nullptr);
    PhysicsBody* right = world.CreateBody(BodyType::Dynamic, 2, 0, 0, nullptr);
    PhysicsShape* leftShape = world.AddShape(left, Box(0.5f));
    PhysicsShape* rightShape = world.AddShape(right, Box(0.5f));
    int begins = 0;
    // The facing edges start three units apart and close at six units per second, so the boxes
    // meet after about half a second, well within 60 steps.
    Crash() {
        left->SetVelocity(3, 0);
        right->SetVelocity(-3, 0);
    }
    void RunCounting(int steps) {
        for (int i = 0; i < steps; ++i) {
            world.Step(STEP);
            for (const ContactBegin& c : world.BeginContacts()) {
                // Either shape may come first in a contact. The comparison uses the current
                // fields, so a test that replaces a shape must update its field too.
                EXPECT_TRUE((c.a == leftShape && c.b == rightShape) ||
                            (c.a == rightShape && c.b == leftShape));
                ++begins;
            }
        }
    }
};

TEST(PhysicsWorld, CollisionBeginsOnceAndIgnoredPairsPassThrough) {
    Crash collide;
    collide.RunCounting(60);
    EXPECT_EQ(collide.begins, 1);
    EXPECT_LT(collide.left->X(), collide.right->X());  // they bounced apart

    Crash ignore;
    ignore.world.IgnorePair(ignore.leftShape, ignore.rightShape);
    ignore.RunCounting(60);
    EXPECT_EQ(ignore.begins, 0);
    // In 1.2 seconds each box travels 3.6 units, so left ends near 1.6 and right near -1.6.
    EXPECT_GT(ignore.left->X(), ignore.right->X());  // they passed through each other
}

TEST(PhysicsWorld, IgnoringPairAlreadyTouchingEndsTheContact) {
    Crash crash;
    // The centres are 0.9 apart and the half widths add up to 1, so the boxes overlap by 0.1 from
    // the first step.
    crash.left->SetTransform(-0.45f, 0, 0);  // overlapping already
    crash.right->SetTransform(0.45f, 0, 0);
    crash.RunCounting(1);
    EXPECT_EQ(crash.begins, 1);
    crash.world.IgnorePair(crash.leftShape, crash.rightShape);
    // The first step's collision may have changed the velocities, so they are set again. The boxes
    // can only cross if the contact that already exists is dropped.
    crash.left->SetVelocity(3, 0);
    crash.right->SetVelocity(-3, 0);
    crash.RunCounting(60);
    EXPECT_EQ(crash.begins, 1);
    EXPECT_GT(crash.left->X(), crash.right->X());

    // Passing false takes the pair off the ignored list again.
    crash.world.IgnorePair(crash.leftShape, crash.rightShape, false);
    EXPECT_FALSE(crash.world.IsPairIgnored(crash.leftShape, crash.rightShape));
}

TEST(PhysicsWorld, ShapeAtPointHonoursFilterInactiveShapesAndDisabledBodies) {
    PhysicsWorld world;
    PhysicsBody* a = world.CreateBody(BodyType::Static, 0, 0, 0, nullptr);
    // Only the address of this variable matters: the owner pointer must come back from the shape
    // unchanged.
    int ownerA = 0;
    ShapeSettings boxA = Box(1);
    boxA.owner = &ownerA;
    PhysicsShape* shapeA = world.AddShape(a, boxA);
    PhysicsBody* b = world.CreateBody(BodyType::Static, 5, 0, 0, nullptr);
    ShapeSettings circle;
    circle.kind = ShapeSettings::Kind::Circle;
    circle.radius = 1;
    PhysicsShape* shapeB = world.AddShape(b, circle);

    // The filter returns false for a shape the query should skip.
    auto notB = [shapeB](const PhysicsShape& s) { return &s != shapeB; };
    EXPECT_EQ(world.ShapeAtPoint(0.9f, -0.9f), shapeA);
    EXPECT_EQ(world.ShapeAtPoint(0.9f, -0.9f)->Owner(), &ownerA);
    EXPECT_EQ(world.ShapeAtPoint(1.1f, 0), nullptr);
    EXPECT_EQ(world.ShapeAtPoint(5, 0.5f), shapeB);
    EXPECT_EQ(world.ShapeAtPoint(5, 0.5f, notB), nullptr);
    // The point is 0.8 away from the centre on both axes, a distance of about 1.13, which exceeds
    // the radius of 1.
    EXPECT_EQ(world.ShapeAtPoint(5.8f, 0.8f), nullptr);  // inside the box around the circle

    shapeB->SetActive(false);
    EXPECT_EQ(world.ShapeAtPoint(5, 0.5f), nullptr);
    shapeB->SetActive(true);
    // The shape itself is active again here, so it is the disabled body alone that hides it.
    b->SetEnabled(false);
    EXPECT_EQ(world.ShapeAtPoint(5, 0.5f), nullptr);
}

TEST(PhysicsWorld, InactiveShapesDoNotCollideButKeepTheirIgnoredPairs) {
    Crash crash;
    crash.world.IgnorePair(crash.leftShape, crash.rightShape);
    // Switching a shape off and on must not lose the pair, or the boxes would start to collide
    // after being reactivated.
    crash.rightShape->SetActive(false);
    crash.rightShape->SetActive(true);
    EXPECT_TRUE(crash.world.IsPairIgnored(crash.leftShape, crash.rightShape));

    Crash ghost;
    ghost.rightShape->SetActive(false);
    ghost.RunCounting(60);
    EXPECT_EQ(ghost.begins, 0);
}

TEST(PhysicsWorld, DestroyingForgetsShapesPairsAndBodies) {
    Crash crash;
    crash.world.IgnorePair(crash.leftShape, crash.rightShape);
    // The ignored pair goes with the destroyed shape, so the replacement on the same body collides
    // although its predecessor was ignored.
    crash.world.DestroyShape(crash.rightShape);
    PhysicsShape* again = crash.world.AddShape(crash.right, Box(0.5f));
    crash.rightShape = again;
    crash.RunCounting(60);
    EXPECT_EQ(crash.begins, 1);  // the new shape collides
    crash.world.DestroyBody(crash.left);
    EXPECT_EQ(crash.world.BodyCount(), 1);
    // The bounce has moved the right body, so the query follows its current x; y is still 0
    // without gravity.
    EXPECT_EQ(crash.world.ShapeAtPoint(crash.right->X(), 0), again);
}

}  // namespace
}  // namespace engine
