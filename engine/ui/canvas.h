// engine/ui/canvas.h — the root of a screen-space widget tree.
//
// A Canvas covers the whole screen; its object carries a RectTransform too. Its widgets are laid
// out in canvas units: the canvas is referenceResolution-sized on a screen of that size and scales
// with the screen otherwise, matching the width (match 0), the height (match 1) or a blend of both
// (the usual scale-with-screen-size rule, geometric mean of the two factors); or, with Expand,
// by the smaller of the two factors, so that the canvas is never smaller than the reference in
// either direction and a screen laid out for the reference fits every shape. Canvases draw in
// sortingOrder (higher on top); within a canvas, parents draw before children and earlier
// siblings before later ones, and a touch goes to the topmost widget under it.
//
// On a screen with unsafe edges (a notch, rounded corners, the home bar: Screen::StageInsets())
// the canvas still covers the whole screen, and so does every widget stretched over the whole
// of it (a backdrop, a shade, a full-screen panel, moved or not); any other widget laid out
// against the whole screen is laid out in SafeRect() instead (moved with the panel it is in),
// so controls and texts stay clear of those edges.
// The scale takes the safe part's size: the reference size fits inside it.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/shown_component.h"

namespace engine {

/// How the canvas scale follows a screen whose shape differs from the reference.
enum class ScreenMatchMode {
    /// Blends the width's and the height's factors by matchWidthOrHeight.
    MatchWidthOrHeight,
    /// The smaller factor: the canvas covers at least the reference size both ways.
    Expand,
    /// The larger factor: the canvas fits inside the reference size both ways.
    Shrink,
};

class Canvas : public ShownComponent<Canvas> {
public:
    /// Draw order among canvases: higher draws later, on top.
    int sortingOrder = 0;
    /// The screen size the screens were designed for, pixels.
    Vector2 referenceResolution{720, 1280};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// With MatchWidthOrHeight: 0 scales with the width, 1 with the height, between blends them.
    float matchWidthOrHeight = 0.5f;

    /// Screen pixels per canvas unit on the current screen.
    float ScaleFactor() const;
    /// The canvas's own rectangle in canvas units: (0, 0, screen size / ScaleFactor()).
    Rect CanvasRect() const;
    /// CanvasRect() less the screen's unsafe edges, canvas units (all of it where there are
    /// none).
    Rect SafeRect() const;

    /// Fills `out` with every shown canvas in draw order (sortingOrder, then the order they were
    /// shown).
    static void AllCanvases(std::vector<Canvas*>& out);

protected:
    void OnEnable() override;
};

}  // namespace engine
