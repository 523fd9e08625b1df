// engine/ui/ui_system.h — what the renderer, the input and the drivers ask of the widgets as a
// whole: the draw order, the widget under a point, and the routing of touches to widgets.
//
// Draw order: canvases by sortingOrder, then each canvas's tree depth first (a parent before
// its children, children in order). Only widgets shown in the hierarchy and enabled count. An
// object with a RectMask clips everything below it to its rectangle.
//
// Touches: the first Canvas shown installs HandleTouch as the input's widget handler. A touch
// that begins on a raycast-target graphic belongs to the widgets (the world never sees it): the
// nearest Selectable at or above the touched object is pressed, a drag of more than
// DRAG_THRESHOLD pixels hands the finger to the nearest ScrollRect above it (cancelling the
// press), and lifting the finger over the pressed widget clicks it.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Graphic;
class Selectable;
struct Touch;

/// Clips the widgets below its object to its rectangle (a scroll view's viewport).
class RectMask : public Component {};

/// One widget to draw, in order.
struct UiDrawItem {
    const Graphic* graphic = nullptr;
    Rect rect;  ///< screen pixels, bottom-left origin
    /// Screen pixels per canvas unit here: the canvas's scale times the local scales above.
    Vector2 unitScale{1, 1};
    bool clipped = false;
    Rect clip;  ///< screen pixels; meaningful when `clipped`
};

class Ui {
public:
    /// Pixels a finger must travel before a press turns into a scroll.
    static constexpr float DRAG_THRESHOLD = 10.0f;

    /// Fills `out` (cleared first) with every widget to draw this frame, in draw order.
    static void CollectDrawList(std::vector<UiDrawItem>& out);
    /// The object of the topmost raycast-target graphic under `screen`, or null: what a finger
    /// there would touch.
    static GameObject* Raycast(Vector2 screen);
    /// Routes one touch of the frame; true when it belongs to the widgets.
    static bool HandleTouch(const Touch& touch);
    /// Forgets the fingers' presses (new runtime, tests).
    static void Reset();
    /// Drops every press on `widget`, which is going away.
    static void Forget(const Selectable* widget);
};

}  // namespace engine
