#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

RectTransform& ScrollRect::ViewportRect() const {
    return viewport != nullptr ? *viewport : *gameObject().GetComponent<RectTransform>();
}

Vector2 ScrollRect::ContentSize() const {
    return content != nullptr ? content->Size() : Vector2{0, 0};
}

Vector2 ScrollRect::ViewportSize() const {
    return ViewportRect().Size();
}

Vector2 ScrollRect::ScrollableSize() const {
    Vector2 c = ContentSize(), v = ViewportSize();
    return {std::max(0.0f, c.x - v.x), std::max(0.0f, c.y - v.y)};
}

float ScrollRect::VerticalNormalizedPosition() const {
    return normalized_.y;
}
float ScrollRect::HorizontalNormalizedPosition() const {
    return normalized_.x;
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
    float p = std::clamp(position, 0.0f, 1.0f);
    bool changed = p != normalized_.y;
    normalized_.y = p;
    Place();
    if (changed) onValueChanged.Invoke(normalized_);
}

void ScrollRect::SetHorizontalNormalizedPosition(float position) {
    float p = std::clamp(position, 0.0f, 1.0f);
    bool changed = p != normalized_.x;
    normalized_.x = p;
    Place();
    if (changed) onValueChanged.Invoke(normalized_);
}

void ScrollRect::Place() {
    if (content == nullptr) return;
    // The content hangs from the viewport's top left: y grows as it scrolls up. Content that
    // fits its viewport sits at the top left, and says so.
    Vector2 range = ScrollableSize();
    if (range.x <= 0) normalized_.x = 0;
    if (range.y <= 0) normalized_.y = 1;
    content->anchoredPosition = {-normalized_.x * range.x, (1.0f - normalized_.y) * range.y};
}

void ScrollRect::ScrollBy(Vector2 delta) {
    Vector2 range = ScrollableSize();
    Vector2 p = normalized_;
    if (horizontal && range.x > 0) p.x = std::clamp(p.x + delta.x / range.x, 0.0f, 1.0f);
    if (vertical && range.y > 0) p.y = std::clamp(p.y - delta.y / range.y, 0.0f, 1.0f);
    bool changed = p.x != normalized_.x || p.y != normalized_.y;
    normalized_ = p;
    Place();
    if (changed) onValueChanged.Invoke(normalized_);
}

void ScrollRect::OnPointerDown(Vector2 screen) {
    lastPointer_ = screen;
}

void ScrollRect::OnPointerDrag(Vector2 screen) {
    Canvas* canvas = ViewportRect().GetCanvas();
    float f = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    Vector2 d = screen - lastPointer_;
    lastPointer_ = screen;
    if (!IsInteractable()) return;
    // Dragging the finger up (positive y) pulls the content up: what lies below comes in view.
    // Dragging left shows what lies to the right.
    ScrollBy({-d.x / f, d.y / f});
}

}  // namespace engine
