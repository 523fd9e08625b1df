/*
 * Works out the world box of a sprite from its local bounds and the object's transform, and sorts
 * the shown renderers for drawing. Both read the transform afresh on each call, so nothing here
 * needs invalidating.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/game_object.h"

namespace engine {

Bounds SpriteRenderer::GetBounds() const {
    Vector3 position = transform().Position();
    if (!sprite) return {position, {0, 0, 0}};
    Bounds local = sprite->GetBounds();
    Vector3 scale = transform().LossyScale();
    // A flip mirrors the box about the pivot, so only an off-centre pivot moves the centre.
    float cx = local.center.x * scale.x * (flipX ? -1.0f : 1.0f);
    float cy = local.center.y * scale.y * (flipY ? -1.0f : 1.0f);
    // Mirroring by a negative scale must not make the half-size negative.
    float ex = std::fabs(local.extents.x * scale.x);
    float ey = std::fabs(local.extents.y * scale.y);
    float degrees = transform().EulerAngles().z;
    if (degrees == 0.0f) {
        return {{position.x + cx, position.y + cy, position.z}, {ex, ey, 0}};
    }
    // The box of a rotated rectangle: its centre turns about the pivot, its half-size grows.
    float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    Vector3 center{position.x + cx * c - cy * s, position.y + cx * s + cy * c, position.z};
    // At 90 degrees extents (2, 1) become (1, 2).
    return {center,
            {std::fabs(c) * ex + std::fabs(s) * ey, std::fabs(s) * ex + std::fabs(c) * ey, 0}};
}

void SpriteRenderer::DrawList(std::vector<SpriteRenderer*>& out) {
    CollectShown(out, [](const SpriteRenderer* a, const SpriteRenderer* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->transform().Position().z > b->transform().Position().z;
    });
}

}  // namespace engine
