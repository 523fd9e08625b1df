/*
 * Places the sprite once, in Start; without a reference object or main camera it stays put.
 */
#include "game/microgames/sprite_as_ui_image.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "game/microgames/camera_extensions.h"

namespace game {

void SpriteAsUIImage::Start() {
    engine::Camera* camera = engine::Camera::Main();
    if (refUIImage == nullptr || camera == nullptr) return;
    const engine::Vector2 corner = CameraExtensions::BoundsMax(*camera);
    const engine::Vector3 offset = refUIImage->transform().Position();
    const engine::Vector3 p = transform().Position();
    // Corner (8, 5) with offset (-1.5, -1) gives (6.5, 4); the sprite's own depth is kept.
    transform().SetPosition(engine::Vector3{corner.x + offset.x, corner.y + offset.y, p.z});
}

}  // namespace game
