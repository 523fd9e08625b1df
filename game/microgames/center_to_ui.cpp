#include "game/microgames/center_to_ui.h"

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace game {
namespace {
// Distance in front of the camera at which the object sits.
constexpr float DEPTH = 5.0f;
}  // namespace

void CenterToUI::Start() {
    engine::Camera* camera = engine::Camera::Main();
    if (uiRef == nullptr || camera == nullptr) return;
    const engine::Vector2 p = uiRef->ScreenPosition();
    centerPos = camera->ScreenToWorldPoint({p.x, p.y, DEPTH});
    ApplyOffsets();
}

void CenterToUI::ApplyOffsets() {
    transform().SetPosition(
        engine::Vector3{centerPos.x + offsetX, centerPos.y + offsetY, centerPos.z});
}

}  // namespace game
