/*
 * Turns a widget's anchors into a layout rectangle in canvas units and a separate map from those
 * units to screen pixels. Resolve recurses up through the parents, then ResolveIn places one level
 * on each return, so a parent is finished before its child. LayoutRect, Size, ScreenRect and
 * ScreenPosition each repeat that walk and store nothing, so a changed anchor or scale counts at
 * the next call.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"

namespace engine {

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // The margins become a size change and a shift of the centre: left 10 and right 30 give
    // sizeDelta.x -40 and anchoredPosition.x -10. In a parent 200 wide the widget is then 160 wide
    // around x 90, from 10 to 170.
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void RectTransform::Pin(Vector2 anchor, Vector2 size, Vector2 position) {
    anchorMin = anchor;
    anchorMax = anchor;
    pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

void RectTransform::Resolve(Rect& layoutRect, UiSpace& space) const {
    const GameObject& self = gameObject();
    // These start values stand when there is no parent, or the parent has no RectTransform: the
    // walk ends there, with the screen in pixels and an unscaled map.
    Rect parentRect{0, 0, static_cast<float>(Screen::Width()),
                    static_cast<float>(Screen::Height())};
    UiSpace parentSpace;
    if (const GameObject* parent = self.Parent()) {
        if (const auto* prt = parent->GetComponent<RectTransform>()) {
            prt->Resolve(parentRect, parentSpace);
        }
    }
    ResolveIn(parentRect, parentSpace, layoutRect, space);
}

// The outputs must not be the same objects as the inputs, since parentRect and parentSpace are
// still read after layoutRect and space have been written.
void RectTransform::ResolveIn(const Rect& parentRect, const UiSpace& parentSpace, Rect& layoutRect,
                              UiSpace& space) const {
    const GameObject& self = gameObject();
    if (const Canvas* canvas = self.GetComponent<Canvas>()) {
        // A canvas starts afresh: its own anchors and whatever its parent resolved to are ignored.
        layoutRect = canvas->CanvasRect();
        float f = canvas->ScaleFactor();
        space = {{f, f}, {0, 0}, canvas->SafeRect()};
        return;
    }
    // Under the whole screen: a widget stretched over all of it covers it all (wherever it is
    // moved), any other lies in its safe part.
    const bool underScreen = parentSpace.safe.width > 0 && parentSpace.safe.height > 0;
    // anchoredPosition is left out of the test, so a sliding panel still counts, while a margin of
    // 1 on each side makes sizeDelta -2 and puts the widget in the safe part.
    const bool coversIt = underScreen && anchorMin.x == 0 && anchorMin.y == 0 && anchorMax.x == 1 &&
                          anchorMax.y == 1 && sizeDelta.x == 0 && sizeDelta.y == 0;
    const Rect& region = underScreen && !coversIt ? parentSpace.safe : parentRect;
    // The anchored region inside the parent, then the pivot placed relative to it.
    float ax0 = region.x + anchorMin.x * region.width;
    float ay0 = region.y + anchorMin.y * region.height;
    float ax1 = region.x + anchorMax.x * region.width;
    float ay1 = region.y + anchorMax.y * region.height;
    float w = (ax1 - ax0) + sizeDelta.x;
    float h = (ay1 - ay0) + sizeDelta.y;
    float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    layoutRect = {px - w * pivot.x, py - h * pivot.y, w, h};

    // Own scale about the pivot, composed onto the parent's map to the screen.
    Vector3 s = self.transform().LocalScale();
    space.scale = {parentSpace.scale.x * s.x, parentSpace.scale.y * s.y};
    // Solves for the offset that keeps the pivot in place: with px 100, s.x 0.5 and an unscaled
    // parent it is 50, and 50 + 0.5 * 100 is 100 again. layoutRect itself stays unscaled.
    space.offset = {parentSpace.offset.x + parentSpace.scale.x * (px - px * s.x),
                    parentSpace.offset.y + parentSpace.scale.y * (py - py * s.y)};
    // (the safe part moves with a screen-wide panel that slides)
    space.safe = coversIt ? Rect{parentSpace.safe.x + layoutRect.x - parentRect.x,
                                 parentSpace.safe.y + layoutRect.y - parentRect.y,
                                 parentSpace.safe.width, parentSpace.safe.height}
                          : Rect{0, 0, 0, 0};
}

Rect RectTransform::LayoutRect() const {
    Rect r;
    UiSpace space;
    Resolve(r, space);
    return r;
}

Vector2 RectTransform::Size() const {
    Rect r = LayoutRect();
    return {r.width, r.height};
}

Rect RectTransform::ScreenRect() const {
    Rect r;
    UiSpace space;
    Resolve(r, space);
    return ToScreen(r, space);
}

Rect RectTransform::ToScreen(const Rect& r, const UiSpace& space) {
    Vector2 a = space.Apply({r.x, r.y});
    Vector2 b = space.Apply({r.x + r.width, r.y + r.height});
    // A negative scale swaps the corners, so the smaller one is taken as origin and the size stays
    // non-negative.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Vector2 RectTransform::ScreenPosition() const {
    Rect r;
    UiSpace space;
    Resolve(r, space);
    return space.Apply({r.x + r.width * pivot.x, r.y + r.height * pivot.y});
}

Canvas* RectTransform::GetCanvas() const {
    for (const GameObject* o = &gameObject(); o != nullptr; o = o->Parent()) {
        if (auto* c = o->GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

}  // namespace engine
