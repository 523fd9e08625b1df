/*
 * Answers which object lies under a finger by turning the screen point into a world point through
 * the main camera and looking up the collider there; without a main camera it finds nothing.
 */
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_2d.h"
#include "engine/render/camera.h"

namespace engine {

GameObject* Physics2D::ObjectAtScreenPoint(Vector2 screenPosition) {
    Camera* camera = Camera::Main();
    if (camera == nullptr) return nullptr;
    const Vector3 w = camera->ScreenToWorldPoint({screenPosition.x, screenPosition.y, 0.0f});
    Collider2D* hit = OverlapPoint({w.x, w.y});
    return hit ? &hit->gameObject() : nullptr;
}

void Physics2D::InstallTouchPicker() {
    Input::SetColliderPicker(&Physics2D::ObjectAtScreenPoint);
}

}  // namespace engine
