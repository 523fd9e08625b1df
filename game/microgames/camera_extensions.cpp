/*
 * Derives the visible rectangle from the camera's position plus and minus half extents, which come
 * from the orthographic size and the current screen size.
 */
#include "game/microgames/camera_extensions.h"

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"

namespace game {

engine::Vector2 CameraExtensions::Extents(const engine::Camera& camera) {
    if (!camera.orthographic) return {0.0f, 0.0f};
    // Converting to float first keeps the ratio's fraction: size 5 on a 1920 by 1080 screen gives
    // a half-width of about 8.89.
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    // Multiplication before division, in single precision.
    return {camera.orthographicSize * width / height, camera.orthographicSize};
}

engine::Vector2 CameraExtensions::BoundsMin(const engine::Camera& camera) {
    // Only the position is read, so the camera's rotation plays no part.
    const engine::Vector3 p = camera.transform().Position();
    const engine::Vector2 e = Extents(camera);
    return {p.x - e.x, p.y - e.y};
}

engine::Vector2 CameraExtensions::BoundsMax(const engine::Camera& camera) {
    const engine::Vector3 p = camera.transform().Position();
    const engine::Vector2 e = Extents(camera);
    return {p.x + e.x, p.y + e.y};
}

}  // namespace game
