#include "game/microgames/play_area.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/session/games.h"

namespace game {
namespace {

// One axis of an inset: [lo + r, hi − r], or its middle when that is empty.
void InsetAxis(float& lo, float& hi, float r) {
    if (hi - lo >= 2 * r) {
        lo += r;
        hi -= r;
    } else {
        lo = hi = (lo + hi) / 2;
    }
}

}  // namespace

WorldArea WorldArea::Inset(engine::Vector2 halfSize) const {
    WorldArea out = *this;
    InsetAxis(out.min.x, out.max.x, halfSize.x);
    InsetAxis(out.min.y, out.max.y, halfSize.y);
    return out;
}

WorldArea WorldArea::Intersect(const WorldArea& other) const {
    WorldArea out{{std::max(min.x, other.min.x), std::max(min.y, other.min.y)},
                  {std::min(max.x, other.max.x), std::min(max.y, other.max.y)}};
    if (out.min.x > out.max.x) out.min.x = out.max.x = (out.min.x + out.max.x) / 2;
    if (out.min.y > out.max.y) out.min.y = out.max.y = (out.min.y + out.max.y) / 2;
    return out;
}

WorldArea ReachablePlayArea(const engine::Camera& camera, const Games* game) {
    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    // Screen pixels from the bottom: the play lies between the controls along the bottom edge
    // and those along the top one.
    float bottom = 0.0f;
    float top = h;
    auto keepClearOf = [&](const engine::GameObject* object) {
        if (object == nullptr) return;
        const auto* rt = object->GetComponent<engine::RectTransform>();
        if (rt == nullptr) return;
        const engine::Rect r = rt->ScreenRect();
        // A panel over the whole play is not a band along an edge.
        if (r.width <= 0.0f || r.height <= 0.0f || r.height > h / 2) return;
        if (r.y + r.height / 2 >= h / 2) {
            top = std::min(top, r.y);
        } else {
            bottom = std::max(bottom, r.y + r.height);
        }
    };
    if (game != nullptr) {
        keepClearOf(game->sliderTiempo);
        keepClearOf(game->sliderEnergia);
        if (game->generalPanel != nullptr) {
            for (const engine::GameObject* control : game->generalPanel->Children())
                keepClearOf(control);
        }
    }
    if (top < bottom) top = bottom;
    const engine::Vector3 lo = camera.ScreenToWorldPoint({0.0f, bottom, 0.0f});
    const engine::Vector3 hi = camera.ScreenToWorldPoint({w, top, 0.0f});
    return {{lo.x, lo.y}, {hi.x, hi.y}};
}

}  // namespace game
