// engine/ui/rect_transform.h — where a widget sits on the screen, laid out by anchors.
//
// Each widget object carries a RectTransform. Its rectangle is placed inside its parent's
// rectangle (or the canvas's, for a widget directly under a Canvas): the anchors (anchorMin,
// anchorMax, 0..1 of the parent) mark a region of the parent, sizeDelta adds to that region's
// size, and anchoredPosition moves the pivot away from the anchors' reference point. Anchors at
// one point give a fixed-size widget pinned to that point of the parent; anchors spread apart
// make it stretch with the parent, which is how screens fit any portrait size.
//
// Units are canvas units; the Canvas converts them to screen pixels with its scale factor. The
// object's local scale (x, y) scales the widget and everything below it about its pivot. All
// rectangles are computed on demand from the current values, so there is no layout pass to run.
// A widget laid out against the whole screen keeps clear of its unsafe edges (canvas.h).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Canvas;

/// Maps canvas-unit points of one widget's space to screen pixels: screen = offset + scale × p.
struct UiSpace {
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
    /// For a canvas, and a widget stretched over the whole of one (moved or not): where its
    /// other children are laid out (the canvas's SafeRect(), moved with it); empty for every
    /// other widget, whose children are laid out in its whole rectangle.
    Rect safe{0, 0, 0, 0};

    Vector2 Apply(Vector2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    /// The point of the rectangle that anchoredPosition places, 0..1 from the lower left.
    Vector2 pivot{0.5f, 0.5f};
    /// Pivot offset from the anchors' reference point, canvas units.
    Vector2 anchoredPosition{0, 0};
    /// Size added to the anchored region (the whole size when the anchors meet at a point).
    Vector2 sizeDelta{100, 100};

    /// Anchors the widget to fill its parent, inset by the given margins (canvas units).
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    /// Anchors the widget at one point of its parent with a fixed size, pivot at that point.
    void Pin(Vector2 anchor, Vector2 size, Vector2 position = {0, 0});

    /// The rectangle in the parent's space, canvas units (x, y = lower-left corner).
    Rect LayoutRect() const;
    /// The size in canvas units.
    Vector2 Size() const;
    /// The rectangle in screen pixels, bottom-left origin (what the renderer draws and touches
    /// hit).
    Rect ScreenRect() const;
    /// The pivot in screen pixels: the widget's position as screen-space code sees it.
    Vector2 ScreenPosition() const;

    /// The canvas this widget belongs to (the nearest one above it), or null.
    Canvas* GetCanvas() const;

    /// This widget's layout rectangle and the map of its space to the screen (its children are
    /// laid out in `layoutRect` and drawn through `space`), in one walk up the parents.
    void Resolve(Rect& layoutRect, UiSpace& space) const;
    /// The same, given the parent's already (walks that lay out a whole tree go top-down once).
    void ResolveIn(const Rect& parentRect, const UiSpace& parentSpace, Rect& layoutRect,
                   UiSpace& space) const;
    /// A layout rectangle mapped through `space` to screen pixels.
    static Rect ToScreen(const Rect& layoutRect, const UiSpace& space);
};

}  // namespace engine
