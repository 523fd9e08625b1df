/*
 * Turns finger swipes into impulses on a physics body and scores it for spinning fast enough.
 * Update only records the touch: the grab flag, the last finger position and the last movement.
 * FixedUpdate applies those to the body in the physics step. Separately, RoundTime raises the
 * speed threshold and starts the repeating CheckRotation, which runs until OnDisable cancels it;
 * enabling the object alone starts no checks.
 */
#include "game/microgames/rotated.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "game/session/games.h"
#include "game/shell/base/sound_manager.h"

namespace game {

Rotated::Rotated() {
    // InvokeRepeating and CancelInvoke refer to the method by this string, so the three names must
    // stay equal.
    RegisterCall("CheckRotation", [this] { CheckRotation(); });
}

void Rotated::Awake() {
    rb = gameObject().GetComponent<engine::Rigidbody2D>();
    // Fixed steps come before the first frame's Start: the camera is needed from the first.
    mainCamera = engine::Camera::Main();
}

void Rotated::Start() {
    if (mainCamera == nullptr) mainCamera = engine::Camera::Main();
}

void Rotated::OnEnable() {
    touched = false;
    // The turbine is reused: the spin of its last appearance must not carry over, or the next
    // play would earn energy with no touch at all.
    direction = {0.0f, 0.0f};
    if (rb == nullptr) return;
    rb->SetVelocity({0.0f, 0.0f});
    rb->SetAngularVelocity(0.0f);
}

void Rotated::OnDisable() {
    CancelInvoke("CheckRotation");
}

void Rotated::RoundTime(float time) {
    // Saved once, before the multiplication below first changes the threshold, so that a later
    // first round can return to it.
    if (!sceneMinAngularSpeed) sceneMinAngularSpeed = minAngularSpeedForPoints;
    // In the first round every micro-game comes once: this is the game's first play.
    if (games != nullptr && games->Helper() != nullptr && games->Helper()->isFirstRound()) {
        minAngularSpeedForPoints = *sceneMinAngularSpeed;
    }
    minAngularSpeedForPoints = minPointsMultiplierPerRound * minAngularSpeedForPoints;
    // With a limit of 10 seconds and the default 25 checks the interval is 0.4 s; the first check
    // comes after one interval, not at once.
    const float interval = time / roundTimeChecksForPoints;
    InvokeRepeating("CheckRotation", interval, interval);
}

void Rotated::CheckRotation() {
    if (rb == nullptr || std::fabs(rb->AngularVelocity()) <= minAngularSpeedForPoints) return;
    if (SoundManager::inst != nullptr) SoundManager::inst->PlayEffect(Sonidos::molino);
    if (games != nullptr) games->ShouldAddEnergy();
}

engine::Vector3 Rotated::ScreenToWorld(engine::Vector2 screen) const {
    if (mainCamera == nullptr) return {screen.x, screen.y, 0.0f};
    return mainCamera->ScreenToWorldPoint({screen.x, screen.y, 0.0f});
}

void Rotated::Update() {
    if (engine::Input::TouchCount() == 0) return;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    switch (touch.phase) {
        case engine::TouchPhase::Began: {
            const engine::Vector3 w = ScreenToWorld(touch.position);
            engine::Collider2D* hit = engine::Physics2D::OverlapPoint({w.x, w.y});
            // Another object's collider found at the point does not grab the turbine.
            if (hit != nullptr && &hit->gameObject() == &gameObject()) {
                touched = true;
                startPos = touch.position;
            }
            break;
        }
        case engine::TouchPhase::Moved:
            if (!touched) break;
            direction = {touch.position.x - startPos.x, touch.position.y - startPos.y};
            startPos = lastPos;
            lastPos = touch.position;
            break;
        case engine::TouchPhase::Ended:
            touched = false;
            break;
        case engine::TouchPhase::Stationary:
        case engine::TouchPhase::Canceled:
            break;
    }
}

void Rotated::FixedUpdate() {
    if (!touched || rb == nullptr) return;
    const engine::Vector3 at = ScreenToWorld(lastPos);
    // Pushing at the finger's point instead of the centre of mass is what makes the body turn. A
    // movement of 20 pixels with the default touchForce gives an impulse of 2.
    rb->AddImpulseAtPosition({direction.x * touchForce, direction.y * touchForce}, {at.x, at.y});
}

}  // namespace game
