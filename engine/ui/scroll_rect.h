// engine/ui/scroll_rect.h — a scroll view: a content rectangle moved inside a viewport.
//
// The content's size is its own (RectTransform sizeDelta, usually anchored to the viewport's
// top); the scroll position says which part shows. verticalNormalizedPosition is 1 with the top
// of the content at the top of the viewport and 0 with its bottom at the bottom; horizontally 0
// is the left edge. A finger dragging inside the viewport scrolls it, without inertia; content
// smaller than the viewport does not move. A RectMask on the viewport's object makes it clip
// what it shows, for drawing and for touches alike (engine/ui/ui_system.h).
#pragma once

#include "engine/ui/selectable.h"

namespace engine {

class ScrollRect : public Selectable {
public:
    /// Called with the normalised position (x, y) whenever it changes.
    UiEvent<Vector2> onValueChanged;
    RectTransform* content = nullptr;
    /// The visible window; null uses the scroll view's own rectangle.
    RectTransform* viewport = nullptr;
    bool horizontal = false;
    bool vertical = true;

    /// 1 = top, 0 = bottom; clamped to 0..1.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float position);
    /// 0 = left, 1 = right; clamped to 0..1.
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float position);

    /// Content size in canvas units.
    Vector2 ContentSize() const;
    /// Viewport size in canvas units.
    Vector2 ViewportSize() const;
    /// How far the content can move, canvas units (0 when it fits).
    Vector2 ScrollableSize() const;
    /// Moves the content by `delta` canvas units (positive y shows what lies further down).
    void ScrollBy(Vector2 delta);

    /// The viewport's rectangle (what clips the content).
    RectTransform& ViewportRect() const;

    void OnPointerDown(Vector2 screen) override;
    void OnPointerDrag(Vector2 screen) override;

private:
    void Place();  // writes the content's anchoredPosition from the normalised position

    Vector2 normalized_{0, 1};
    Vector2 lastPointer_{0, 0};
};

}  // namespace engine
