/*
 * Fits the sprite once, in Start. The position shift is added to the current height, so running
 * Resize again would raise the sprite a second time.
 */
#include "game/microgames/ponerfijoabajo.h"

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace game {

void ponerfijoabajo::Start() {
    sr = gameObject().GetComponent<engine::SpriteRenderer>();
    mainCamera = engine::Camera::Main();
    Resize();
}

void ponerfijoabajo::Resize() {
    if (sr == nullptr || !sr->sprite || mainCamera == nullptr) return;
    engine::Transform& t = transform();
    const float z = t.LocalScale().z;
    // The size is measured at scale 1, so an earlier scale does not enter the factors; z was saved
    // above and is put back.
    t.SetLocalScale(engine::Vector3{1.0f, 1.0f, 1.0f});
    const engine::Vector3 own = sr->sprite->GetBounds().Size();
    const double sw = own.x, sh = own.y;
    if (sw <= 0.0 || sh <= 0.0) return;
    // World screen size in double precision, as the layout was tuned with.
    const double worldHeight = static_cast<double>(mainCamera->orthographicSize) * 2.0;
    const double worldWidth = worldHeight / engine::Screen::Height() * engine::Screen::Width();
    const double scaleX = worldWidth / sw;
    // Reduces to the same factor as scaleX. With a visible width of 20 and a 4 by 2 sprite, both
    // are 5.
    const double scaleY = (worldWidth / (sw / sh)) / sh;
    t.SetLocalScale(engine::Vector3{static_cast<float>(scaleX), static_cast<float>(scaleY), z});
    const engine::Vector3 p = t.LocalPosition();
    // Half the added height: 2 grows to 10, so the centre rises by 4 and the bottom edge stays
    // put.
    t.SetLocalPosition(
        engine::Vector3{p.x, p.y + static_cast<float>((sh * scaleY - sh) * 0.5), p.z});
}

}  // namespace game
