/*
 * Flattens the canvases' object trees into one ordered draw list and routes fingers to widgets by
 * means of that same list. CollectDrawList walks each canvas with Collect, and Raycast rebuilds
 * the list and searches it backwards, so what a finger hits agrees with what is drawn. HandleTouch
 * raycasts when a touch begins and, if a widget is still pressed, when it ends; in between it
 * relies on the Press kept for that finger. Presses hold raw pointers, so Forget has to run before
 * a pressed widget or scroll view goes away.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"

namespace engine {
namespace {

bool Contains(const Rect& r, Vector2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Walks the tree top-down, laying each widget out inside its parent's rectangle once.
void Collect(const GameObject& object, const Rect& parentRect, const UiSpace& parentSpace,
             bool clipped, Rect clip, std::vector<UiDrawItem>& out) {
    if (!object.ActiveInHierarchy()) return;
    // An object without a RectTransform hands its parent's rectangle and space on to its children
    // unchanged.
    Rect layout = parentRect;
    UiSpace space = parentSpace;
    if (const auto* rt = object.GetComponent<RectTransform>()) {
        rt->ResolveIn(parentRect, parentSpace, layout, space);
        Rect rect = RectTransform::ToScreen(layout, space);
        for (const auto& c : object.Components()) {
            const auto* g = dynamic_cast<const Graphic*>(c.get());
            if (g != nullptr && g->Enabled()) out.push_back({g, rect, space.scale, clipped, clip});
        }
        // The mask applies after the object's own graphics were added, so it clips only what lies
        // below; `clip` and `clipped` are by-value parameters, so siblings of this object are
        // unaffected.
        if (object.GetComponent<RectMask>() != nullptr) {
            clip = clipped ? Intersect(clip, rect) : rect;
            clipped = true;
        }
    }
    for (const GameObject* child : object.Children()) {
        Collect(*child, layout, space, clipped, clip, out);
    }
}

// The finger the widgets own, and what it pressed.
struct Press {
    int fingerId;
    Selectable* pressed;  // null once the press turned into a scroll, or none was hit
    ScrollRect* scroll;   // the scroll view that may take the drag
    Vector2 start;
    bool dragging;
};

std::vector<Press>& Presses() {
    static std::vector<Press> presses;
    return presses;
}

std::vector<UiDrawItem>& Scratch() {
    static std::vector<UiDrawItem> items;
    return items;
}

template <typename T>
T* FindUpwards(GameObject* object) {
    for (GameObject* o = object; o != nullptr; o = o->Parent()) {
        if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

}  // namespace

void Ui::CollectDrawList(std::vector<UiDrawItem>& out) {
    static std::vector<Canvas*> canvases;  // reused: no allocation per frame
    Canvas::AllCanvases(canvases);
    out.clear();
    Rect screen{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    for (const Canvas* canvas : canvases) {
        ENGINE_ASSERT(canvas->gameObject().GetComponent<RectTransform>() != nullptr,
                      "a Canvas's object needs a RectTransform: add one beside the Canvas");
        Collect(canvas->gameObject(), screen, {}, false, {}, out);
    }
}

GameObject* Ui::Raycast(Vector2 screen) {
    auto& items = Scratch();
    CollectDrawList(items);
    // The last item drawn is on top, hence the reverse walk; graphics that are not raycast targets
    // let the finger through to what lies beneath.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->graphic->raycastTarget) continue;
        if (!Contains(it->rect, screen)) continue;
        if (it->clipped && !Contains(it->clip, screen)) continue;
        return &it->graphic->gameObject();
    }
    return nullptr;
}

bool Ui::HandleTouch(const Touch& touch) {
    auto& presses = Presses();
    auto found = std::find_if(presses.begin(), presses.end(),
                              [&](const Press& p) { return p.fingerId == touch.fingerId; });
    if (touch.phase == TouchPhase::Began) {
        // A finger that begins again while its old press is still listed starts afresh, which
        // keeps one press per finger.
        if (found != presses.end()) presses.erase(found);
        GameObject* hit = Raycast(touch.position);
        Selectable* pressed = hit != nullptr ? FindUpwards<Selectable>(hit) : nullptr;
        // A touch anywhere but on the field being edited closes its keyboard.
        if (InputField* editing = InputField::Focused(); editing != nullptr && editing != pressed) {
            editing->EndEdit();
        }
        // Returning false leaves the touch to the world; it comes after EndEdit so that a touch
        // beside all widgets also ends the editing.
        if (hit == nullptr) return false;
        // A widget that is not interactable still claims the touch, and a scroll view around it
        // can still be dragged.
        if (pressed != nullptr && !pressed->IsInteractable()) pressed = nullptr;
        ScrollRect* scroll = FindUpwards<ScrollRect>(hit);
        presses.push_back({touch.fingerId, pressed, scroll, touch.position, false});
        if (pressed != nullptr) pressed->OnPointerDown(touch.position);
        if (scroll != nullptr && scroll != pressed) scroll->OnPointerDown(touch.position);
        return true;
    }
    if (found == presses.end()) return false;
    Press& p = *found;
    switch (touch.phase) {
        case TouchPhase::Moved: {
            if (p.pressed != nullptr && p.pressed != p.scroll && !p.dragging) {
                // Sliders follow the finger; other widgets wait to see whether it is a scroll.
                if (dynamic_cast<Slider*>(p.pressed) != nullptr) {
                    p.pressed->OnPointerDrag(touch.position);
                    break;
                }
            }
            Vector2 d = touch.position - p.start;
            // Squared lengths are compared: a move of (6, 8) gives 100, which is not above 100 and
            // stays a tap, while (6, 9) gives 117 and scrolls.
            if (!p.dragging && p.scroll != nullptr &&
                d.x * d.x + d.y * d.y > DRAG_THRESHOLD * DRAG_THRESHOLD) {
                p.dragging = true;
                p.pressed = nullptr;  // a scroll is not a tap
            }
            if (p.dragging && p.scroll != nullptr) p.scroll->OnPointerDrag(touch.position);
            break;
        }
        case TouchPhase::Ended: {
            Selectable* pressed = p.pressed;
            // The press is removed before the click runs, so listeners that change the list of
            // presses cannot disturb this step.
            presses.erase(found);
            // Searching upwards again lets a finger lifted over a child, such as a button's
            // caption, still count as over the button.
            if (pressed != nullptr && FindUpwards<Selectable>(Raycast(touch.position)) == pressed) {
                pressed->OnPointerClick();
            }
            break;
        }
        case TouchPhase::Canceled:
            presses.erase(found);
            break;
        case TouchPhase::Began:
        case TouchPhase::Stationary:
            break;
    }
    return true;
}

void Ui::Reset() {
    Presses().clear();
}

void Ui::Forget(const Selectable* widget) {
    for (Press& p : Presses()) {
        // Only the pointer is cleared; the press stays listed, so the rest of that finger's touch
        // still belongs to the widgets.
        if (p.pressed == widget) p.pressed = nullptr;
        if (p.scroll == widget) p.scroll = nullptr;
    }
}

}  // namespace engine
