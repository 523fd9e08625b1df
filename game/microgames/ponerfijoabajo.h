// game/microgames/ponerfijoabajo.h — stretches a ground sprite to the full screen width.
//
// Before its first frame the sprite is scaled uniformly so it fills the main camera's visible
// width, and moved up so that (for a centred pivot) its bottom edge stays where it was.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Camera;
class SpriteRenderer;
}  // namespace engine

namespace game {

class ponerfijoabajo : public engine::Component {
public:
    void Start() override;

private:
    void Resize();

    engine::SpriteRenderer* sr = nullptr;
    engine::Camera* mainCamera = nullptr;
};

}  // namespace game
