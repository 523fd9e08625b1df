/*
 * Moves the sprite once, at start, relative to the main camera's view; without a main camera it
 * stays put.
 */
#include "game/microgames/attach_to_camera_pos.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/microgames/camera_extensions.h"

namespace game {

void attachToCameraPos::Start() {
    cam = engine::Camera::Main();
    if (cam == nullptr) return;
    engine::Vector3 size{0.0f, 0.0f, 0.0f};
    if (auto* sr = gameObject().GetComponent<engine::SpriteRenderer>()) {
        size = sr->GetBounds().Size();
    }
    // For a view from (-8, -5) to (8, 5), a 2 by 1 sprite lands at (6, -4); z is kept.
    const engine::Vector3 p = transform().Position();
    transform().SetPosition(engine::Vector3{CameraExtensions::BoundsMax(*cam).x - size.x,
                                            CameraExtensions::BoundsMin(*cam).y + size.y, p.z});
}

}  // namespace game
