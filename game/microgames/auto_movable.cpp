/*
 * Chooses a drift strategy and its wrap bounds once in Start, then lets that strategy move the
 * sprite in each Update.
 */
#include "game/microgames/auto_movable.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/microgames/camera_extensions.h"

namespace game {

void AutoMovable::Start() {
    // The upper end is excluded, so the draw is 0 or 1.
    left = engine::Random::Range(0, 2) == 1;
    if (left) {
        m = std::make_unique<AutoMoveLeft>();
    } else {
        m = std::make_unique<AutoMoveRight>();
    }
    sr = gameObject().GetComponent<engine::SpriteRenderer>();
    cam = engine::Camera::Main();
    engine::Vector2 size{0.0f, 0.0f};
    if (sr != nullptr) {
        const engine::Vector3 s = sr->GetBounds().Size();
        size = {s.x, s.y};
    }
    if (cam != nullptr) {
        const engine::Vector2 lo = CameraExtensions::BoundsMin(*cam);
        const engine::Vector2 hi = CameraExtensions::BoundsMax(*cam);
        // With a view from -8 to 8 and a sprite 2 wide, the x bounds become -10 and 10.
        boundsMin = {lo.x - size.x, lo.y - size.y};
        boundsMax = {hi.x + size.x, hi.y + size.y};
    }
}

void AutoMovable::Update() {
    if (m) m->Move(transform(), boundsMin, boundsMax, speed, {0.0f, 0.0f});
}

}  // namespace game
