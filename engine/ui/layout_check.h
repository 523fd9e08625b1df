// engine/ui/layout_check.h — what is wrong with the screen as it is shown now: the script
// driver's `check-layout`, and the widget rectangles of its `dump`.
//
// CheckLayout walks every shown canvas in draw order and reports, one line each and named by
// the object's path:
//   - a shown widget (one that draws something, or a control) lying partly off the screen;
//     widgets inside a scroll view are clipped by it and not counted, the view itself is;
//   - a label whose text does not fit its box at the size it is drawn (best fit shrank it to
//     its floor and still had to cut it), but for a name that keeps its words whole
//     (`Text::breakWords` off: a list row's), which ends in "…" by design;
//   - a caption that touches or crosses the edge of the control it belongs to;
//   - two shown interactable controls that overlap, and a control (other than a scroll view's
//     area) lying over or under a label's text that is not its own;
//   - a layer with a control (a pause panel, a dialog, a banner that takes a tap) that came on
//     screen after something drawn over it that takes the touches (a banner left from before
//     the pause): the newest panel must be the one on top, or its controls cannot be reached.
// A popup over its screen is not an overlap: each canvas drawn over another (a dialog, a
// notice) and each raycast-target graphic covering the whole screen (a modal shade) starts a
// new layer, and only controls and labels of one layer are compared; the shade itself (which
// may close the popup when tapped) is the layer's ground and overlaps nothing.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GameObject;

/// One problem: "path: what is wrong".
std::vector<std::string> CheckLayout();

/// Every shown label whose text is drawn smaller than `minPixels` screen pixels (its font size
/// at the canvas's scale, after best fit): "path: text "…" drawn at N px". Screens are checked
/// against it at the smallest phone they are made for.
std::vector<std::string> SmallTexts(int minPixels);

/// The screen rectangle of a shown widget in top-left window pixels, as the script driver prints
/// it; false when the object is not a widget or is not shown.
bool WidgetScreenRect(const GameObject& object, Rect* topLeftRect);

}  // namespace engine
