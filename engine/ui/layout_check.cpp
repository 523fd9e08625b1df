#include "engine/ui/layout_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.h"
#include "engine/platform/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Half a pixel either way is rounding, not a fault.
constexpr float SLACK = 0.5f;
// A caption keeps this many canvas units from its control's edge.
constexpr float CAPTION_MARGIN = 4.0f;

struct Node {
    const GameObject* object = nullptr;
    Rect rect;          // screen pixels, bottom-left origin
    Vector2 unitScale;  // screen pixels per canvas unit here
    float canvasScale = 1;
    bool clipped = false;
    Rect clip;
    int layer = 0;
    bool blocks = false;   // covers the whole screen: the ground of a new layer
    bool draws = false;    // has a graphic that shows something
    bool catches = false;  // has a graphic that takes the touches landing on it
    const Text* text = nullptr;
    const Selectable* control = nullptr;  // interactable
    const Selectable* owner = nullptr;    // the nearest control at or above it (any state)
    const GameObject* ground = nullptr;   // the nearest object above it that draws
    Rect textRect;                        // where the label's text is drawn
};

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Overlap(const Rect& a, const Rect& b) {
    Rect i = Intersect(a, b);
    return i.width > 1.0f && i.height > 1.0f;
}

// The part of a node that can be seen (and touched): inside its scroll view's clip.
Rect Visible(const Node& n, const Rect& r) {
    return n.clipped ? Intersect(r, n.clip) : r;
}

std::string Describe(const Rect& r) {
    // top-left window pixels, as a script's coordinates are
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.0f,%.0f %.0fx%.0f",
                  r.x + static_cast<float>(Screen::StageX()),
                  static_cast<float>(Screen::Height()) - r.y - r.height +
                      static_cast<float>(Screen::StageY()),
                  r.width, r.height);
    return buffer;
}

bool Shows(const Graphic& g) {
    return g.Enabled() && g.color.a > 0.0f;
}

class Walker {
public:
    std::vector<Node> nodes;
    // Each layer's ground: the object that started it (a canvas, a screen-wide shade).
    std::vector<const GameObject*> grounds;

    void Canvas(const engine::Canvas& canvas) {
        // a canvas drawn over another holds what lies over the screen below (a dialog, a
        // notice): a layer of its own
        if (!nodes.empty()) ++layer_;
        grounds.resize(static_cast<std::size_t>(layer_) + 1, nullptr);
        grounds[static_cast<std::size_t>(layer_)] = &canvas.gameObject();
        canvasScale_ = canvas.ScaleFactor();
        Rect screen{0, 0, static_cast<float>(Screen::Width()),
                    static_cast<float>(Screen::Height())};
        Walk(canvas.gameObject(), screen, {}, false, {}, nullptr, nullptr);
    }

private:
    void Walk(const GameObject& object, const Rect& parentRect, const UiSpace& parentSpace,
              bool clipped, Rect clip, const Selectable* owner, const GameObject* ground) {
        if (!object.ActiveInHierarchy()) return;
        Rect layout = parentRect;
        UiSpace space = parentSpace;
        if (const auto* rt = object.GetComponent<RectTransform>()) {
            rt->ResolveIn(parentRect, parentSpace, layout, space);
            Node n;
            n.object = &object;
            n.rect = RectTransform::ToScreen(layout, space);
            n.unitScale = space.scale;
            n.canvasScale = canvasScale_;
            n.clipped = clipped;
            n.clip = clip;
            if (const auto* s = object.GetComponent<Selectable>(); s && s->Enabled()) {
                owner = s;
                if (s->IsInteractable()) n.control = s;
            }
            n.owner = owner;
            n.ground = ground;
            bool blocks = false;
            for (const auto& c : object.Components()) {
                const auto* g = dynamic_cast<const Graphic*>(c.get());
                if (!g || !g->Enabled()) continue;
                if (Shows(*g)) n.draws = true;
                if (g->raycastTarget && !clipped) n.catches = true;
                if (const auto* t = dynamic_cast<const Text*>(g); t && Shows(*t)) n.text = t;
                if (g->raycastTarget && !clipped && n.rect.x <= SLACK && n.rect.y <= SLACK &&
                    n.rect.x + n.rect.width >= static_cast<float>(Screen::Width()) - SLACK &&
                    n.rect.y + n.rect.height >= static_cast<float>(Screen::Height()) - SLACK)
                    blocks = true;
            }
            if (blocks) {
                ++layer_;
                grounds.resize(static_cast<std::size_t>(layer_) + 1, nullptr);
                grounds[static_cast<std::size_t>(layer_)] = &object;
            }
            n.layer = layer_;
            n.blocks = blocks;
            nodes.push_back(n);
            if (n.draws) ground = &object;
            if (object.GetComponent<RectMask>() != nullptr) {
                clip = clipped ? Intersect(clip, n.rect) : n.rect;
                clipped = true;
            }
        }
        for (const GameObject* child : object.Children())
            Walk(*child, layout, space, clipped, clip, owner, ground);
    }

    float canvasScale_ = 1;
    int layer_ = 0;
};

// Where a label's fitted text is drawn inside its box (the drawer's placement).
Rect TextRect(const Node& n, const TextFit& fit) {
    const float kx = std::abs(n.unitScale.x) / n.canvasScale;
    const float ky = std::abs(n.unitScale.y) / n.canvasScale;
    const float w = static_cast<float>(fit.width) * kx, h = static_cast<float>(fit.height) * ky;
    const int a = static_cast<int>(n.text->alignment);
    const float column = static_cast<float>(a % 3);
    const float row = static_cast<float>(a / 3);  // row 0 is the upper one
    const float x = n.rect.x + (n.rect.width - w) * 0.5f * column;
    const float y = n.rect.y + (n.rect.height - h) * 0.5f * (2 - row);
    return {x, y, w, h};
}

bool IsFieldText(const Node& n) {
    const auto* field = n.object->GetComponentInParent<InputField>();
    return field && field->textComponent == n.text;
}

// A panel opened over the screen (a pause, a dialog, a banner) takes the touches while it is the
// newest thing on screen. One that came on screen after something drawn over it lies buried:
// that older thing takes the taps meant for its controls, and a player who opened it cannot
// reach them (a pause under the banner it paused is a game that never goes on). Each buried
// layer with a control is reported once, naming what lies over it.
void ReportBuriedLayers(const std::vector<Node>& nodes,
                        const std::vector<const GameObject*>& grounds,
                        std::vector<std::string>& problems) {
    for (std::size_t layer = 0; layer < grounds.size(); ++layer) {
        const GameObject* ground = grounds[layer];
        if (ground == nullptr) continue;
        const Node* over = nullptr;
        for (const Node& control : nodes) {
            if (!control.control || static_cast<std::size_t>(control.layer) != layer) continue;
            const Rect reach = Visible(control, control.rect);
            for (const Node& n : nodes) {
                if (static_cast<std::size_t>(n.layer) <= layer || !n.catches) continue;
                if (n.object->ShownSerial() >= ground->ShownSerial()) continue;
                if (!Overlap(reach, Visible(n, n.rect))) continue;
                over = &n;
                break;
            }
            if (over != nullptr) break;
        }
        if (over != nullptr)
            problems.push_back(ground->Path() + ": came on screen after " + over->object->Path() +
                               " but lies under it, which takes the touches meant for its "
                               "controls");
    }
}

// Every shown widget of every shown canvas, in draw order.
Walker WalkShown() {
    std::vector<engine::Canvas*> canvases;
    engine::Canvas::AllCanvases(canvases);
    Walker walker;
    for (const engine::Canvas* canvas : canvases)
        if (canvas->gameObject().GetComponent<RectTransform>()) walker.Canvas(*canvas);
    return walker;
}

}  // namespace

std::vector<std::string> SmallTexts(int minPixels) {
    Walker walker = WalkShown();
    std::vector<std::string> small;
    for (const Node& n : walker.nodes) {
        if (!n.text || n.text->text.empty()) continue;
        const float kx = std::abs(n.unitScale.x) / n.canvasScale;
        const float ky = std::abs(n.unitScale.y) / n.canvasScale;
        if (kx <= 0 || ky <= 0) continue;
        const TextFit& fit = n.text->Fitted({n.rect.width / kx, n.rect.height / ky}, n.canvasScale);
        const int drawn = static_cast<int>(std::lround(static_cast<float>(fit.pixelSize) * ky));
        if (drawn < minPixels)
            small.push_back(n.object->Path() + ": text \"" + n.text->text + "\" drawn at " +
                            std::to_string(drawn) + " px");
    }
    return small;
}

std::vector<std::string> CheckLayout() {
    Walker walker = WalkShown();
    std::vector<Node>& nodes = walker.nodes;
    std::vector<std::string> problems;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());

    // the screen less its unsafe edges (a notch, rounded corners, the home bar)
    const ScreenInsets in = Screen::StageInsets();
    const Rect safe{static_cast<float>(in.left), static_cast<float>(in.bottom),
                    width - static_cast<float>(in.left + in.right),
                    height - static_cast<float>(in.top + in.bottom)};

    for (Node& n : nodes) {
        const std::string path = n.object->Path();
        const bool offScreen =
            (n.draws || n.control) && !n.clipped && n.rect.width > 0 && n.rect.height > 0 &&
            (n.rect.x < -SLACK || n.rect.y < -SLACK || n.rect.x + n.rect.width > width + SLACK ||
             n.rect.y + n.rect.height > height + SLACK);
        if (offScreen)
            problems.push_back(path + ": lies partly off screen (" + Describe(n.rect) +
                               " on a screen of " + std::to_string(Screen::Width()) + "x" +
                               std::to_string(Screen::Height()) + ")");
        // what the player reads or touches, not a backdrop or a shade over the whole screen
        const Rect seen = Visible(n, n.rect);
        if (!offScreen && (n.control || (n.text && !n.text->text.empty())) && !n.blocks &&
            seen.width > 0 && seen.height > 0 &&
            (seen.x < safe.x - SLACK || seen.y < safe.y - SLACK ||
             seen.x + seen.width > safe.x + safe.width + SLACK ||
             seen.y + seen.height > safe.y + safe.height + SLACK))
            problems.push_back(path +
                               ": reaches into the screen's unsafe edge, a notch or the "
                               "home bar (" +
                               Describe(seen) + " outside " + Describe(safe) + ")");
        if (!n.text || n.text->text.empty()) {
            n.text = nullptr;
            continue;
        }
        const float kx = std::abs(n.unitScale.x) / n.canvasScale;
        const float ky = std::abs(n.unitScale.y) / n.canvasScale;
        if (kx <= 0 || ky <= 0) {
            n.text = nullptr;
            continue;
        }
        const TextFit& fit = n.text->Fitted({n.rect.width / kx, n.rect.height / ky}, n.canvasScale);
        n.textRect = TextRect(n, fit);
        if (IsFieldText(n)) continue;  // a field's line scrolls inside its box
        // a name that keeps its words whole (a list row's) may end in "…" by design
        if (!fit.fits && n.text->breakWords)
            problems.push_back(path + ": text \"" + n.text->text + "\" does not fit its box (" +
                               Describe(n.rect) + ") at " + std::to_string(fit.pixelSize) + " px");
        // a caption drawn on its control itself (not on a badge or card of its own)
        if (n.owner && !dynamic_cast<const ScrollRect*>(n.owner) &&
            (n.ground == &n.owner->gameObject() || n.object == &n.owner->gameObject())) {
            // the owner's node comes earlier in the walk: it is above this label
            for (const Node& o : nodes) {
                if (o.object != &n.owner->gameObject()) continue;
                const float m = CAPTION_MARGIN * n.canvasScale;
                const Rect inner{o.rect.x + m, o.rect.y + m, o.rect.width - 2 * m,
                                 o.rect.height - 2 * m};
                const Rect& t = n.textRect;
                if (t.x < inner.x - SLACK || t.y < inner.y - SLACK ||
                    t.x + t.width > inner.x + inner.width + SLACK ||
                    t.y + t.height > inner.y + inner.height + SLACK)
                    problems.push_back(path + ": caption \"" + n.text->text +
                                       "\" touches the edge of " + o.object->Path());
                break;
            }
        }
    }

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& a = nodes[i];
        if (!a.control && !a.text) continue;
        for (std::size_t j = 0; j < nodes.size(); ++j) {
            if (i == j) continue;
            const Node& b = nodes[j];
            // a shade that closes its popup when tapped lies under the popup by design
            if (!b.control || b.blocks || a.blocks || a.layer != b.layer) continue;
            if (a.object->IsChildOf(*b.object) || b.object->IsChildOf(*a.object)) continue;
            if (a.control && j > i) {
                if (Overlap(Visible(a, a.rect), Visible(b, b.rect)))
                    problems.push_back(a.object->Path() + ": overlaps " + b.object->Path() + " (" +
                                       Describe(a.rect) + " and " + Describe(b.rect) + ")");
            }
            // a scroll view is an area to drag, not something drawn over the text
            if (a.text && !IsFieldText(a) && !dynamic_cast<const ScrollRect*>(b.control) &&
                Overlap(Visible(a, a.textRect), Visible(b, b.rect)))
                problems.push_back(a.object->Path() + ": its text \"" + a.text->text +
                                   "\" lies under " + b.object->Path());
        }
    }
    ReportBuriedLayers(nodes, walker.grounds, problems);
    return problems;
}

bool WidgetScreenRect(const GameObject& object, Rect* topLeftRect) {
    const auto* rt = object.GetComponent<RectTransform>();
    if (!rt || !object.ActiveInHierarchy()) return false;
    Rect r = rt->ScreenRect();
    r.y = static_cast<float>(Screen::Height()) - r.y - r.height +
          static_cast<float>(Screen::StageY());
    r.x += static_cast<float>(Screen::StageX());
    *topLeftRect = r;
    return true;
}

}  // namespace engine
