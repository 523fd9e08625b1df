/*
 * Sizes and places world objects from the main camera's half-height and the screen's aspect.
 * FitViewToScreen writes that half-height and the other components read it, each recomputing in
 * LateUpdate. Those others skip the write when their result has not changed.
 */
#include "game/scenes/screen_fit.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"

namespace game {

namespace {

// Half the height the main camera shows, or the design view's when there is none.
float ViewHalfHeight() {
    const engine::Camera* camera = engine::Camera::Main();
    return camera ? camera->orthographicSize : DESIGN_VIEW_HEIGHT / 2;
}

}  // namespace

float FitViewToScreen::HalfHeightFor(int width, int height) {
    if (width <= 0 || height <= 0) return DESIGN_VIEW_HEIGHT / 2;
    // The half-height at which the design width just fits: 1080 × 2400 gives 3.6 × 2400 / 1080 =
    // 8, above 6.4, while 1536 × 2048 gives 4.8, so 6.4 stands.
    const float forWidth =
        DESIGN_VIEW_WIDTH / 2 * static_cast<float>(height) / static_cast<float>(width);
    return std::max(DESIGN_VIEW_HEIGHT / 2, forWidth);
}

void FitViewToScreen::Apply() {
    if (auto* camera = gameObject().GetComponent<engine::Camera>())
        camera->orthographicSize = HalfHeightFor(engine::Screen::Width(), engine::Screen::Height());
}

void CoverView::Apply() {
    const float half = ViewHalfHeight();
    const float aspect = engine::Screen::Height() > 0
                             ? static_cast<float>(engine::Screen::Width()) /
                                   static_cast<float>(engine::Screen::Height())
                             : DESIGN_VIEW_WIDTH / DESIGN_VIEW_HEIGHT;
    // The larger ratio covers both directions: a half-height of 8 at aspect 0.45 gives 1.25 by
    // height and 1 by width, so 1.25 times extra.
    const float cover =
        std::max(2 * half / DESIGN_VIEW_HEIGHT, 2 * half * aspect / DESIGN_VIEW_WIDTH) * extra;
    if (cover == applied_) return;
    applied_ = cover;
    transform().SetLocalScale({cover, cover, 1});
}

void PinToViewCorner::Apply() {
    const engine::Camera* camera = engine::Camera::Main();
    if (camera == nullptr) return;
    const float half = camera->orthographicSize;
    const float aspect = engine::Screen::Height() > 0
                             ? static_cast<float>(engine::Screen::Width()) /
                                   static_cast<float>(engine::Screen::Height())
                             : DESIGN_VIEW_WIDTH / DESIGN_VIEW_HEIGHT;
    const engine::Vector3 eye = camera->transform().Position();
    const engine::Vector3 p = transform().Position();
    const engine::Vector3 at{eye.x + half * aspect - fromTopRight.x, eye.y + half - fromTopRight.y,
                             p.z};
    if (at.x == p.x && at.y == p.y) return;
    transform().SetPosition(at);
}

void KeepToViewEdge::Apply() {
    engine::Vector3 p = transform().LocalPosition();
    // The placed height is taken once, before the first shift; reading it again each frame would
    // add the shift over and over. With a half-height of 8, edge -1 moves the object down by 1.6.
    if (!based_) {
        base_ = p.y;
        based_ = true;
    }
    const float y = base_ + edge * (ViewHalfHeight() - DESIGN_VIEW_HEIGHT / 2);
    if (p.y == y) return;
    p.y = y;
    transform().SetLocalPosition(p);
}

}  // namespace game
