// engine/physics/physics_2d.h — the scene's 2D physics as the game's code reaches it.
//
// One world serves the running runtime (Physics2D::World()). Install() hooks Simulate() into the
// runtime's fixed steps, after the components' FixedUpdate; fixed steps follow game time, so a
// paused game (time scale 0) moves nothing. Simulate() first moves bodies to
// where code put their objects, steps the world, writes the bodies back into their objects and
// then tells the components of both objects of every contact that began (CollisionReceiver).
//
// Touches: InstallTouchPicker() lets the input module ask which object lies under a finger
// (the main camera converts the screen point; objects on "Ignore Raycast" are skipped), so
// components implementing TouchReceiver hear of touches that begin on their collider.
#pragma once

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Collider2D;
class GameObject;
class Rigidbody2D;
class Runtime;

class Physics2D {
public:
    /// Gravity of the world, in world units per second².
    static constexpr float DEFAULT_GRAVITY = -9.81f;

    /// The world of the running scene, created on first use.
    static PhysicsWorld& World();
    /// Forgets the world and every body in it (a new runtime, tests). Components still alive
    /// must not be used with the old world afterwards.
    static void Reset();

    /// Starts a fresh world for `runtime` and hooks it into its frame: one Simulate() per fixed
    /// step, and the touch picker (install after the input). The test driver, and with it the
    /// game's host, does it for every runtime it makes.
    static void Install(Runtime& runtime);

    /// One fixed step of `seconds` (0 does nothing).
    static void Simulate(float seconds);

    /// The collider of a shown object at a world point, skipping "Ignore Raycast" and disabled
    /// colliders: a zero-length ray cast. Null when there is none.
    static Collider2D* OverlapPoint(Vector2 point);
    /// The object under a screen point as the main camera sees it, for the touch picker.
    static GameObject* ObjectAtScreenPoint(Vector2 screenPosition);

    /// Stops (or allows again) collisions between two colliders.
    static void IgnoreCollision(Collider2D* a, Collider2D* b, bool ignore = true);

    /// Installs ObjectAtScreenPoint as the input module's collider picker.
    static void InstallTouchPicker();

    // ---- for Rigidbody2D and Collider2D ----
    /// Bodies and colliders register when they create their Box2D parts, and leave when they
    /// are destroyed (only from the world they were made in).
    static void Track(Rigidbody2D* body);
    static void Track(Collider2D* collider);
    static void Forget(Rigidbody2D* body);
    static void Forget(Collider2D* collider);
    /// Moves a body to where its object is.
    static void PlaceBody(Rigidbody2D& body);
    /// Counts Reset() calls, so components can tell whether their parts still exist.
    static int Generation();
};

}  // namespace engine
