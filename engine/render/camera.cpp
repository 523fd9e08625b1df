/*
 * Converts between world, viewport and screen points. Both viewport conversions take the visible
 * half-size from HalfExtentsAt, so one undoes the other, and the screen conversions wrap them with
 * the viewport's pixel offset and size.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"

namespace engine {

int Camera::PixelWidth() const {
    return static_cast<int>(std::lround(rect.width * static_cast<float>(Screen::Width())));
}

int Camera::PixelHeight() const {
    return static_cast<int>(std::lround(rect.height * static_cast<float>(Screen::Height())));
}

float Camera::Aspect() const {
    int h = PixelHeight();
    // A viewport with no height counts as square, which avoids a division by zero.
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.0f;
}

Vector2 Camera::HalfExtentsAt(float distance) const {
    // The perspective view grows with distance: 60 degrees at distance 10 gives 10 × tan 30° ≈
    // 5.77. The orthographic one ignores distance.
    float halfHeight =
        orthographic ? orthographicSize
                     : distance * std::tan(fieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    return {halfHeight * Aspect(), halfHeight};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Vector3 eye = transform().Position();
    Vector2 half = HalfExtentsAt(viewport.z);
    // Maps 0..1 to −1..1 around the eye: x = 0.75 with a half-width of 8 lands 4 units to the
    // right.
    return {eye.x + (viewport.x * 2.0f - 1.0f) * half.x,
            eye.y + (viewport.y * 2.0f - 1.0f) * half.y, eye.z + viewport.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 eye = transform().Position();
    float distance = world.z - eye.z;
    Vector2 half = HalfExtentsAt(distance);
    // A perspective view has no size at distance 0, so a point level with the eye reports the
    // centre instead of dividing by zero.
    if (half.x == 0.0f || half.y == 0.0f) return {0.5f, 0.5f, distance};
    return {((world.x - eye.x) / half.x + 1.0f) * 0.5f, ((world.y - eye.y) / half.y + 1.0f) * 0.5f,
            distance};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    float left = rect.x * static_cast<float>(Screen::Width());
    float bottom = rect.y * static_cast<float>(Screen::Height());
    float w = static_cast<float>(PixelWidth());
    float h = static_cast<float>(PixelHeight());
    return ViewportToWorldPoint(
        {w > 0 ? (screen.x - left) / w : 0.0f, h > 0 ? (screen.y - bottom) / h : 0.0f, screen.z});
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    float left = rect.x * static_cast<float>(Screen::Width());
    float bottom = rect.y * static_cast<float>(Screen::Height());
    return {left + v.x * static_cast<float>(PixelWidth()),
            bottom + v.y * static_cast<float>(PixelHeight()), v.z};
}

Camera* Camera::Main() {
    Camera* main = nullptr;
    ForEachShown([&](Camera& c) {
        // The null check keeps the first match while the iteration runs on over the remaining
        // cameras.
        if (main == nullptr && c.gameObject().CompareTag(MAIN_CAMERA_TAG)) main = &c;
    });
    return main;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    CollectShown(out, [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

}  // namespace engine
