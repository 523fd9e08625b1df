/*
 * Derives a scale from the screen's size less its insets, then divides pixel measures by it to get
 * rectangles in canvas units. Nothing is cached, so a changed screen or reference counts from the
 * next call. Enabling a canvas also routes touches to the widgets.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/ui/ui_system.h"

namespace engine {

float Canvas::ScaleFactor() const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const ScreenInsets in = Screen::StageInsets();
    const float fw =
        static_cast<float>(Screen::Width() - in.left - in.right) / referenceResolution.x;
    const float fh =
        static_cast<float>(Screen::Height() - in.top - in.bottom) / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(fw, fh);
        case ScreenMatchMode::Shrink:
            return std::max(fw, fh);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blending logarithms makes opposite factors cancel: fw 2 and fh 0.5 at match 0.5 give 1,
    // where a plain average gives 1.25.
    float w = std::log2(fw);
    float h = std::log2(fh);
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(w + (h - w) * m);
}

Rect Canvas::CanvasRect() const {
    float f = ScaleFactor();
    return {0, 0, static_cast<float>(Screen::Width()) / f,
            static_cast<float>(Screen::Height()) / f};
}

Rect Canvas::SafeRect() const {
    const float f = ScaleFactor();
    const ScreenInsets in = Screen::StageInsets();
    // The bottom inset is the y origin, as y grows upward.
    return {static_cast<float>(in.left) / f, static_cast<float>(in.bottom) / f,
            static_cast<float>(Screen::Width() - in.left - in.right) / f,
            static_cast<float>(Screen::Height() - in.top - in.bottom) / f};
}

void Canvas::AllCanvases(std::vector<Canvas*>& out) {
    CollectShown(
        out, [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

void Canvas::OnEnable() {
    ShownComponent::OnEnable();
    // The widgets take their touches from the first canvas on.
    static bool installed = false;
    // One flag serves every canvas, so later ones don't set the handler again.
    if (!installed) {
        Input::SetWidgetHandler(&Ui::HandleTouch);
        installed = true;
    }
}

}  // namespace engine
