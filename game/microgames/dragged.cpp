#include "game/microgames/dragged.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/physics_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/microgames/auto_movement.h"
#include "game/shell/base/sound_manager.h"

namespace game {
namespace {
constexpr const char* ENEMY_TAG = "enemy_destroyable";
constexpr float ARRIVAL_DISTANCE = 0.01f;
// A release whose last movement is below this (in pixels, on both axes) flicks by the
// finger's movement before it instead.
constexpr float MIN_FLICK = 0.09f;
}  // namespace

void Dragged::Awake() {
    rb = gameObject().GetComponent<engine::Rigidbody2D>();
    sR = gameObject().GetComponent<engine::SpriteRenderer>();
    touched = false;
    // The first value for savedDrag; FixedUpdate replaces it each time the object leaves the play
    // area.
    if (rb != nullptr) savedDrag = rb->drag;
    // Fixed steps come before the first frame's Start: the camera is needed from the first.
    mainCamera = engine::Camera::Main();
}

void Dragged::Start() {
    if (mainCamera == nullptr) mainCamera = engine::Camera::Main();
}

void Dragged::OnEnable() {
    // The object is reused: whatever its last appearance left (a flick's speed, doubled at
    // every step outside the play area, and the drag switched off there) must not carry over,
    // or it would leave the screen again at once without a touch.
    touched = false;
    // Drops a release that was recorded but not yet applied when the object was hidden; it would
    // otherwise flick the next appearance.
    directionChosen = false;
    if (rb == nullptr) return;
    rb->SetVelocity({0.0f, 0.0f});
    rb->SetAngularVelocity(0.0f);
    // The drag is written back only if it was switched off. Clearing the flag makes the next exit
    // save the drag afresh.
    if (outsideArea) {
        rb->SetDrag(savedDrag);
        outsideArea = false;
    }
}

void Dragged::SetBounds(engine::Vector2 min, engine::Vector2 max) {
    boundsMin = min;
    boundsMax = max;
}

void Dragged::IgnoreFrictionBounds(engine::Vector2 min, engine::Vector2 max) {
    boundsFrictionMin = min;
    boundsFrictionMax = max;
}

// Without a camera the pixels pass through unchanged as world coordinates.
engine::Vector3 Dragged::ScreenToWorld(engine::Vector2 screen, float depth) const {
    if (mainCamera == nullptr) return {screen.x, screen.y, depth};
    return mainCamera->ScreenToWorldPoint({screen.x, screen.y, depth});
}

void Dragged::Update() {
    if (movement != nullptr) movement->Move(transform(), boundsMin, boundsMax, speed, target);
    if (moveToTarget) {
        // Absolute differences: an object is at its target only when it is close on both axes
        // (signed ones would count anything below and left of the target as arrived).
        const engine::Vector3 local = transform().LocalPosition();
        if (std::fabs(local.x - target.x) < ARRIVAL_DISTANCE &&
            std::fabs(local.y - target.y) < ARRIVAL_DISTANCE) {
            gameObject().SendMessageUpwards("LostGame");
        }
    }
    if (engine::Input::TouchCount() == 0) return;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    switch (touch.phase) {
        case engine::TouchPhase::Began: {
            const engine::Vector3 w = ScreenToWorld(touch.position, 0.0f);
            engine::Collider2D* hit = engine::Physics2D::OverlapPoint({w.x, w.y});
            if (hit == nullptr || &hit->gameObject() != &gameObject()) break;
            touched = true;
            // The finger's positions of this grab only: one left from an earlier grab (or never
            // set) would flick the piece away by a tap, in a direction the finger never went.
            prevLastPos = touch.position;
            lastPos = touch.position;
            directionChosen = false;
            break;
        }
        case engine::TouchPhase::Moved: {
            if (!touched) break;
            prevLastPos = lastPos;
            lastPos = touch.position;
            const float depth = mainCamera != nullptr
                                    ? mainCamera->WorldToScreenPoint(transform().Position()).z
                                    : 0.0f;
            const engine::Vector3 w = ScreenToWorld(touch.position, depth);
            transform().SetPosition(engine::Vector3{w.x, w.y, transform().Position().z});
            break;
        }
        case engine::TouchPhase::Ended:
            if (!touched) break;
            endPos = touch.position;
            directionChosen = true;
            touched = false;
            break;
        case engine::TouchPhase::Stationary:
        case engine::TouchPhase::Canceled:
            break;
    }
}

void Dragged::FixedUpdate() {
    if (rb == nullptr) return;
    if (!touched) {
        if (OnBorderOfScreen()) {
            if (!outsideArea) {
                savedDrag = rb->Drag();
                outsideArea = true;
            }
            rb->SetDrag(0.0f);
            const engine::Vector2 v = rb->Velocity();
            rb->SetVelocity({v.x * 2.0f, v.y * 2.0f});
        } else if (outsideArea) {
            rb->SetDrag(savedDrag);
            outsideArea = false;
        }
        if (IsOutOfScreen()) {
            DestroyEnemy();
            return;
        }
    }
    if (directionChosen) {
        directionChosen = false;
        // The release throws the piece the way the finger last moved (a flick to the left or
        // down goes left or down); a grab let go without moving throws it nowhere.
        engine::Vector2 flick{endPos.x - lastPos.x, endPos.y - lastPos.y};
        if (std::fabs(flick.x) < MIN_FLICK && std::fabs(flick.y) < MIN_FLICK) {
            flick = {endPos.x - prevLastPos.x, endPos.y - prevLastPos.y};
        }
        if (flick.x == 0.0f && flick.y == 0.0f) return;
        rb->AddImpulse(flick);
        if (limpiable && SoundManager::inst != nullptr) {
            SoundManager::inst->PlayEffect(Sonidos::limpiar);
        }
    }
}

bool Dragged::OutsideOf(engine::Vector2 min, engine::Vector2 max) const {
    engine::Vector2 size{0.0f, 0.0f};
    if (sR != nullptr) {
        const engine::Vector3 s = sR->GetBounds().Size();
        size = {s.x, s.y};
    }
    const engine::Vector3 p = transform().LocalPosition();
    return p.x + size.x / 2 <= min.x || p.y + size.y / 2 <= min.y || p.x - size.x / 2 >= max.x ||
           p.y - size.y / 2 >= max.y;
}

bool Dragged::OnBorderOfScreen() const {
    return OutsideOf(boundsFrictionMin, boundsFrictionMax);
}

// Converts the screen corners on each call, so a changed screen size or camera is picked up at
// once.
bool Dragged::IsOutOfScreen() const {
    const engine::Vector3 lo = ScreenToWorld({0.0f, 0.0f}, 0.0f);
    const engine::Vector3 hi = ScreenToWorld(
        {static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height())},
        0.0f);
    return OutsideOf({lo.x, lo.y}, {hi.x, hi.y});
}

// Hides the object instead of destroying it, since the micro-game reuses it. Each call sends one
// message, so a removal must call this once.
void Dragged::DestroyEnemy() {
    gameObject().SendMessageUpwards("ShouldAddEnergy");
    gameObject().SetActive(false);
}

void Dragged::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (collision.gameObject != nullptr && collision.gameObject->Tag() == ENEMY_TAG) {
        // Applies to this pair of colliders only; each further pair is exempted at its own first
        // contact.
        engine::Physics2D::IgnoreCollision(collision.collider, collision.otherCollider);
    }
}

}  // namespace game
