/*
 * Checks that bodies, colliders, object transforms, screen points and touches stay in agreement
 * when physics runs inside a headless runtime. A test builds a small scene, changes objects
 * through their transforms or components, and runs frames so that moves and scales reach the
 * physics side. It then reads positions, hit counts or point queries. Each frame advances 0.02
 * seconds, so 50 frames make one second of game time at normal speed.
 */
#include "engine/physics/physics_2d.h"

#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

// Counts the collisions its object hears of.
class Hits : public Component, public CollisionReceiver {
public:
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++count;
        other = c.gameObject;
    }
    int count = 0;
    GameObject* other = nullptr;
};

// A headless runtime with physics, a 720×1280 screen and a main camera showing 5 world units
// above and below the origin.
struct World {
    TestDriver driver{0.02};  // one fixed step per frame
    Scene* scene = nullptr;
    // The screen gets its default size before the scene loads, so the camera is created with that
    // size already in place.
    World() {
        Screen::Configure({});
        scene = &driver.LoadScene("physics", [](Scene& s) {
            GameObject& cam = s.CreateObject("camera");
            cam.SetTag(Camera::MAIN_CAMERA_TAG);
            cam.transform().SetPosition({0, 0, -10});
            // The view is 10 units high over 1280 pixels, which gives the 128 pixels per unit that
            // the screen-point checks count on.
            cam.AddComponent<Camera>().orthographicSize = 5;
        });
    }
    // With a body the box can move, but gravity is off, so it stays put until a test pushes or
    // places it. Without one the collider stands alone as a fixed obstacle. The collider keeps its
    // default size, one unit square.
    GameObject& Box(const char* name, Vector2 at, bool body) {
        GameObject& o = scene->CreateObject(name);
        o.transform().SetPosition({at.x, at.y, 0});
        if (body) o.AddComponent<Rigidbody2D>().gravityScale = 0;
        o.AddComponent<BoxCollider2D>();
        return o;
    }
};

TEST(Physics2D, BodiesMoveObjectsOnlyWhileGameTimeRuns) {
    World w;
    GameObject& ball = w.scene->CreateObject("ball");
    ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>();
    // Frames still run at scale zero but no game time passes, so a body with gravity on must stay
    // exactly where it is.
    Time::SetTimeScale(0);
    w.driver.Frames(20);
    EXPECT_FLOAT_EQ(ball.transform().Position().y, 0.0f);
    Time::SetTimeScale(1);
    w.driver.Frames(50);  // one second of falling: about g/2
    // Exact free fall gives 4.905 units. Stepping differs a little: updating the velocity before
    // the position, for example, would give about 5.0, hence the tolerance.
    EXPECT_NEAR(ball.transform().Position().y, -9.81f / 2, 0.2f);
}

TEST(Physics2D, InstallingAgainKeepsOneStepPerFixedStep) {
    TestDriver driver{0.02};
    // If a second installation added a second step, the ball would fall for two seconds' worth of
    // time and end near -19.6 instead of -4.9.
    Physics2D::Install(driver.runtime());  // the driver has installed it already
    GameObject* ball = nullptr;
    driver.LoadScene("again", [&](Scene& s) {
        ball = &s.CreateObject("ball");
        ball->AddComponent<Rigidbody2D>();
        ball->AddComponent<CircleCollider2D>();
    });
    driver.Frames(50);
    EXPECT_NEAR(ball->transform().Position().y, -9.81f / 2, 0.2f);
}

TEST(Physics2D, ObjectsMovedByCodeTakeTheirBodiesAlong) {
    World w;
    GameObject& mover = w.Box("mover", {-3, 0}, true);
    Hits& hits = mover.AddComponent<Hits>();
    GameObject& wall = w.Box("wall", {3, 0}, false);
    Hits& wallHits = wall.AddComponent<Hits>();
    // The boxes are six units apart here, so these frames show that creating them reports no hit
    // by itself.
    w.driver.Frames(2);
    EXPECT_EQ(hits.count, 0);
    // The mover now spans 2 to 3 and the wall 2.5 to 3.5, so they overlap by half a unit. The
    // overlap lasts for both frames, yet each side hears of it once, including the wall, which has
    // no body.
    mover.transform().SetPosition({2.5f, 0, 0});  // a finger drags it onto the wall
    w.driver.Frames(2);
    EXPECT_EQ(hits.count, 1);
    EXPECT_EQ(hits.other, &wall);
    EXPECT_EQ(wallHits.count, 1);
    EXPECT_EQ(wallHits.other, &mover);
}

TEST(Physics2D, IgnoredCollidersPassThroughEachOther) {
    World w;
    GameObject& a = w.Box("a", {-2, 0}, true);
    GameObject& b = w.Box("b", {2, 0}, true);
    Hits& hits = a.AddComponent<Hits>();
    Physics2D::IgnoreCollision(a.GetComponent<Collider2D>(), b.GetComponent<Collider2D>());
    a.GetComponent<Rigidbody2D>()->SetVelocity({4, 0});
    b.GetComponent<Rigidbody2D>()->SetVelocity({-4, 0});
    // Sixty frames are 1.2 seconds, so each box travels 4.8 units: a ends near 2.8 and b near
    // -2.8. The swapped order proves they really passed through, not just that no hit was
    // reported.
    w.driver.Frames(60);
    EXPECT_EQ(hits.count, 0);
    EXPECT_GT(a.transform().Position().x, b.transform().Position().x);
}

TEST(Physics2D, OverlapPointSkipsIgnoreRaycastHiddenAndDisabled) {
    World w;
    GameObject& box = w.Box("box", {1, 1}, false);
    // A frame runs before the first query so that the new collider is known to physics.
    w.driver.Frames(1);
    Collider2D* collider = box.GetComponent<Collider2D>();
    // The box spans 0.5 to 1.5 on both axes, so this point is just inside and the next one just
    // outside.
    EXPECT_EQ(Physics2D::OverlapPoint({1.4f, 0.6f}), collider);
    EXPECT_EQ(Physics2D::OverlapPoint({1.6f, 1}), nullptr);

    // No frame runs between these changes and the queries: layer, enabled and active state must
    // count at once.
    box.SetLayer(Layers::IGNORE_RAYCAST);
    EXPECT_EQ(Physics2D::OverlapPoint({1, 1}), nullptr);
    box.SetLayer(Layers::DEFAULT);
    collider->SetEnabled(false);
    EXPECT_EQ(Physics2D::OverlapPoint({1, 1}), nullptr);
    collider->SetEnabled(true);
    box.SetActive(false);
    EXPECT_EQ(Physics2D::OverlapPoint({1, 1}), nullptr);
    box.SetActive(true);
    EXPECT_EQ(Physics2D::OverlapPoint({1, 1}), collider);

    // The screen's centre is the world's origin; one world unit is 128 pixels.
    box.transform().SetPosition({0, 0, 0});
    w.driver.Frames(1);
    // 60 pixels are about 0.47 units, inside the half width of 0.5; 70 pixels are about 0.55,
    // outside it.
    EXPECT_EQ(Physics2D::ObjectAtScreenPoint({360 + 60, 640 - 60}), &box);
    EXPECT_EQ(Physics2D::ObjectAtScreenPoint({360 + 70, 640}), nullptr);
}

// Reacts to touches that begin on its object's collider.
class Pressed : public Component, public TouchReceiver {
public:
    void OnTouchDown() override { ++count; }
    int count = 0;
};

TEST(Physics2D, TouchesThatBeginOnAColliderReachItsObjectUnlessIgnoreRaycast) {
    World w;
    GameObject& box = w.Box("box", {0, 0}, false);
    Pressed& pressed = box.AddComponent<Pressed>();
    w.driver.Frames(1);
    w.driver.Tap(360, 640);  // the middle of the screen, top-left pixels
    w.driver.Tap(100, 100);  // elsewhere
    EXPECT_EQ(pressed.count, 1);
    box.SetLayer(Layers::IGNORE_RAYCAST);
    // This tap hits the same spot as the first one, so only the layer can explain why the count
    // stays at 1.
    w.driver.Tap(360, 640);
    EXPECT_EQ(pressed.count, 1);
}

TEST(Physics2D, CollidersFollowTheObjectsScale) {
    World w;
    GameObject& box = w.Box("box", {0, 0}, true);
    w.driver.Frames(1);
    EXPECT_EQ(Physics2D::OverlapPoint({0.9f, 0}), nullptr);
    // The half size grows from 0.5 to 1, so 0.9 is now inside. The negative x scale must count by
    // its magnitude, which is why both sides are probed.
    box.transform().SetLocalScale({-2, 2, 1});  // mirrored and doubled
    w.driver.Frames(1);
    EXPECT_NE(Physics2D::OverlapPoint({0.9f, 0}), nullptr);
    EXPECT_NE(Physics2D::OverlapPoint({-0.9f, 0.9f}), nullptr);
}

TEST(Physics2D, FrozenPositionTurnsOnlyAndReportsDegreesPerSecond) {
    World w;
    GameObject& turbine = w.Box("turbine", {1, 1}, true);
    Rigidbody2D* rb = turbine.GetComponent<Rigidbody2D>();
    rb->freezePosition = true;
    rb->angularDrag = 0;
    // Called after the fields are changed and before the push, so that the push meets a frozen,
    // undamped body.
    rb->ApplySettings();
    w.driver.Frames(1);
    // The push acts half a unit right of the centre, so its turning impulse is 0.5, and 0.5
    // divided by 1/6 gives 3 rad/s.
    rb->AddImpulseAtPosition({0, 1}, {1.5f, 1});
    w.driver.Frames(10);
    EXPECT_FLOAT_EQ(turbine.transform().Position().x, 1.0f);
    EXPECT_FLOAT_EQ(turbine.transform().Position().y, 1.0f);
    // A unit box of mass 1 has an inertia of 1/6: the push turns it at 3 rad/s.
    EXPECT_NEAR(rb->AngularVelocity(), 3.0f * 180.0f / 3.14159265f, 0.5f);
    // Ten frames at 3 rad/s turn it by about 34 degrees, too little for the angle to wrap round.
    EXPECT_GT(turbine.transform().EulerAngles().z, 0.0f);
}

}  // namespace
}  // namespace engine
