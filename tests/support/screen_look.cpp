/*
 * Measures what a player would see on the current screen: text sizes, widgets drawn over another,
 * and the contrast of button captions. Caption checks draw the scene offscreen, take the commonest
 * colour inside a button as its background and compare the caption's colour with it. To do so they
 * put live buttons through their states using the caller's Player callbacks, then restore them.
 * Layout rectangles count y from the bottom and pixels from the top, so they are flipped before
 * pixels are read.
 */
#include "tests/support/screen_look.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>

#include "engine/app/sdl/sdl_scene_drawer.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/screen.h"
#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sdl/sdl_text.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/shell/base/button_selection.h"
#include "game/shell/base/button_util.h"

namespace test_support {

namespace {

// With a screen height of 1280, a box at y 100 and 50 high gets y 1280 - 100 - 50 = 1130; x and
// the size stay.
engine::Rect TopLeft(const engine::Rect& bottomLeft) {
    return {bottomLeft.x,
            static_cast<float>(engine::Screen::Height()) - bottomLeft.y - bottomLeft.height,
            bottomLeft.width, bottomLeft.height};
}

// The shared area must be more than one pixel in both directions, so widgets that only touch or
// overlap by a rounding error do not count: 0 to 100 against 99.5 to 200 shares 0.5 and is no
// overlap.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 1 && h > 1;
}

// Objects in the persistent scene are drawn too, so their buttons are gathered after the active
// scene's. `out` collects across all roots and is not cleared.
void AllButtons(engine::Runtime& runtime, std::vector<engine::Button*>& out) {
    for (engine::Scene* scene : {&runtime.ActiveScene(), &runtime.PersistentScene()})
        for (engine::GameObject* root : scene->Roots())
            root->GetComponentsInChildren<engine::Button>(out);
}

}  // namespace

engine::Result<Frame> DrawFrame() {
    const auto renderer = ENGINE_TRY(engine::SdlRenderer::OpenOffscreen(
        engine::Screen::WindowWidth(), engine::Screen::WindowHeight()));
    Frame frame;
    // `text` refers to the renderer, so it is declared after it and destroyed before it.
    engine::SdlText text(*renderer);
    engine::SdlSceneDrawer drawer;
    engine::SdlDrawList list;
    drawer.Build(list, renderer->Width(), renderer->Height());
    list.Play(*renderer, &text, drawer.Background());
    frame.width = renderer->Width();
    frame.height = renderer->Height();
    // Pixels are read after the list has been played and while the renderer still exists; the
    // returned frame holds its own size and data.
    frame.rgba = renderer->ReadPixels();
    return frame;
}

engine::Color Dominant(const Frame& frame, engine::Rect r) {
    std::unordered_map<std::uint32_t, int> counts;
    // The rectangle is cut to the frame, so no pixel outside it is read. If nothing remains, the
    // result is black, the starting value of `best`.
    const int x0 = std::max(0, static_cast<int>(r.x));
    const int y0 = std::max(0, static_cast<int>(r.y));
    const int x1 = std::min(frame.width, static_cast<int>(r.x + r.width));
    const int y1 = std::min(frame.height, static_cast<int>(r.y + r.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Four bytes per pixel, row by row: at width 720, pixel (10, 2) starts at (2 * 720 +
            // 10) * 4 = 5800.
            const std::uint8_t* p = &frame.rgba[static_cast<std::size_t>(y * frame.width + x) * 4];
            // Red, green and blue are packed into one key and alpha is left out: (255, 128, 0)
            // becomes 0xFF8000. The shifts below unpack it.
            ++counts[(std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]];
        }
    std::uint32_t best = 0;
    int bestCount = -1;
    for (auto [colour, count] : counts)
        if (count > bestCount) {
            best = colour;
            bestCount = count;
        }
    return engine::Color::FromBytes(static_cast<int>(best >> 16),
                                    static_cast<int>((best >> 8) & 255),
                                    static_cast<int>(best & 255));
}

// Returns the pixel size the text gets when fitted to its box at the canvas scale. A missing or
// hidden object, or one without a Text or canvas, gives 0, which also falls below any minimum
// size.
int DrawnTextSize(engine::Runtime& runtime, std::string_view path) {
    engine::GameObject* o = runtime.Find(path);
    auto* text = o != nullptr ? o->GetComponent<engine::Text>() : nullptr;
    if (text == nullptr || !o->ActiveInHierarchy()) return 0;
    const engine::Canvas* canvas = text->rectTransform().GetCanvas();
    if (canvas == nullptr) return 0;
    const engine::Rect box = o->GetComponent<engine::RectTransform>()->ScreenRect();
    return text->Fitted({box.width, box.height}, canvas->ScaleFactor()).pixelSize;
}

std::vector<std::string> CoveredBy(engine::Runtime& runtime, std::string_view path) {
    std::vector<std::string> covering;
    engine::GameObject* target = runtime.Find(path);
    // The explanation is returned as an entry, so a test expecting an empty list fails with a
    // readable reason.
    if (target == nullptr || !target->ActiveInHierarchy())
        return {"(" + std::string(path) + " is not shown)"};
    std::vector<engine::UiDrawItem> items;
    engine::Ui::CollectDrawList(items);
    // Items come in drawing order, so only those after the target can cover it. `mine` stays null
    // until the target is met and moves on if it has a further item.
    const engine::UiDrawItem* mine = nullptr;
    for (const engine::UiDrawItem& item : items) {
        const engine::GameObject& o = item.graphic->gameObject();
        if (&o == target) {
            mine = &item;
            continue;
        }
        // The target's own children, such as a button's caption, and fully transparent graphics do
        // not cover it.
        if (mine == nullptr || o.IsChildOf(*target) || item.graphic->color.a <= 0.0f) continue;
        if (Overlap(item.rect, mine->rect)) covering.push_back(o.Path());
    }
    return covering;
}

// Gives lines such as "Menu/Play (pressed): 4.5:1".
std::string CaptionLook::ToString() const {
    std::ostringstream out;
    out << button << " (" << look << "): " << contrast << ":1";
    return out.str();
}

// Each entry of `skip` is matched anywhere in a button's path, so "Shop" leaves out all buttons
// below an object of that name. A measured button adds two to five looks: normal and disabled in
// each case, pressed if interactable, and selected and deselected if it has a ButtonSelection.
std::vector<CaptionLook> CaptionLooks(engine::Runtime& runtime, const Player& player,
                                      const std::vector<std::string>& skip) {
    std::vector<engine::Button*> buttons;
    AllButtons(runtime, buttons);
    std::vector<CaptionLook> looks;
    for (engine::Button* button : buttons) {
        engine::GameObject& object = button->gameObject();
        const std::string path = object.Path();
        if (std::any_of(skip.begin(), skip.end(),
                        [&](const std::string& s) { return path.find(s) != std::string::npos; }))
            continue;
        auto* caption = object.GetComponentInChildren<engine::Text>();
        auto* image = dynamic_cast<engine::Image*>(button->targetGraphic);
        if (caption == nullptr || caption->text.empty() || image == nullptr ||
            image->color.a <= 0.0f)
            continue;
        // Raycast gets the middle in the layout's own coordinates; the flipped `area` below serves
        // for pixels and touches.
        const engine::Rect screen = object.GetComponent<engine::RectTransform>()->ScreenRect();
        // only what a finger can reach: the topmost widget at its middle is the button
        engine::GameObject* hit = engine::Ui::Raycast(screen.Center());
        if (hit == nullptr || hit->GetComponentInParent<engine::Selectable>() != button) continue;
        const engine::Rect area = TopLeft(screen);
        // Cuts 15% of the shorter side from each edge, so borders and rounded corners weigh less:
        // a 200x80 button loses 12 pixels per edge, leaving 176x56.
        const float inset = std::min(area.width, area.height) * 0.15f;
        const engine::Rect inner{area.x + inset, area.y + inset, area.width - 2 * inset,
                                 area.height - 2 * inset};
        auto measure = [&](const char* look) {
            const engine::Result<Frame> frame = DrawFrame();
            const engine::Color back = Dominant(frame.value, inner);
            // A translucent caption is first blended with the background, so the contrast is that
            // of the colour seen.
            const engine::Color text = engine::Over(caption->color, back);
            looks.push_back({path,
                             frame ? look : std::string(look) + " (not drawn: " + frame.error + ")",
                             engine::ContrastRatio(text, back)});
            return back;
        };
        const engine::Color normal = measure("normal");
        if (button->IsInteractable()) {
            const engine::Vector2 middle{area.x + area.width / 2, area.y + area.height / 2};
            player.touchDown(middle.x, middle.y);
            // The frame lets the game handle the touch before the held button is drawn.
            player.frame();
            const engine::Color held = measure("pressed");
            // If the background did not change, the entry just added is renamed, so an unchanged
            // picture is not taken for a pressed look.
            if (held == normal) looks.back().look = "pressed (not drawn held down)";
            // the finger lifts without a click
            engine::Ui::Forget(button);
            player.touchUp();
            player.frame();
        }
        // Saved before the disabled look is applied, because that look is put on the live button
        // and must be undone by hand.
        const engine::Color colour = image->color, text = caption->color;
        const bool enabled = button->Enabled(), interactable = button->interactable;
        game::ButtonUtil::VisuallyEnableButton(button, image, false);
        player.frame();
        measure("disabled");
        image->color = colour;
        caption->color = text;
        button->SetEnabled(enabled);
        button->interactable = interactable;
        // The selection calls may recolour the button, so the saved colours are put back once more
        // after both looks.
        if (auto* tab = object.GetComponent<game::ButtonSelection>()) {
            tab->SelectB();
            player.frame();
            measure("selected");
            tab->DeselectB();
            player.frame();
            measure("deselected");
            image->color = colour;
            caption->color = text;
        }
        // Lets the restored state take effect before the next button is tested and drawn.
        player.frame();
    }
    return looks;
}

}  // namespace test_support
