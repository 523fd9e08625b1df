/*
 * Builds widgets by creating a child object, laying out its RectTransform and then adding the
 * graphic, with larger pieces assembled from smaller ones. Pinned widgets go through one private
 * helper, while canvases and panels stretch over their parent instead. A button is a card with an
 * optional icon image and a label, to which press handling and caption colouring are attached
 * last, because those need the finished parts. The functions keep no state of their own; sprites
 * come from the shared game content.
 */
#include "game/scenes/ui_kit.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "game/assets/content/game_content.h"
#include "game/scenes/scene_sounds.h"
#include "game/shell/readable_caption.h"

namespace game::ui {

namespace {

engine::GameObject& Widget(engine::GameObject& parent, std::string name, engine::Vector2 anchor,
                           engine::Vector2 size, engine::Vector2 offset) {
    engine::GameObject& o = parent.CreateChild(std::move(name));
    o.AddComponent<engine::RectTransform>().Pin(anchor, size, offset);
    return o;
}

}  // namespace

engine::GameObject& MakeCanvas(engine::GameObject& parent, std::string name, int sortingOrder) {
    engine::GameObject& o = parent.CreateChild(std::move(name));
    o.AddComponent<engine::RectTransform>().Stretch();
    auto& canvas = o.AddComponent<engine::Canvas>();
    canvas.sortingOrder = sortingOrder;
    canvas.referenceResolution = {720, 1280};
    // every screen keeps at least the 720 × 1280 it was laid out for, whatever its shape
    canvas.screenMatchMode = engine::ScreenMatchMode::Expand;
    return o;
}

// Adds no graphic, so the panel itself draws nothing; MakeTintedRow relies on this when it narrows
// two panels and gives each its own image.
engine::GameObject& MakePanel(engine::GameObject& parent, std::string name) {
    engine::GameObject& o = parent.CreateChild(std::move(name));
    o.AddComponent<engine::RectTransform>().Stretch();
    return o;
}

engine::GameObject& MakeCard(engine::GameObject& parent, std::string name, engine::Vector2 anchor,
                             engine::Vector2 size, engine::Vector2 offset, engine::Color colour) {
    engine::GameObject& o = Widget(parent, std::move(name), anchor, size, offset);
    auto& image = o.AddComponent<engine::Image>();
    image.sprite = GameContent::Get().Sprite("ui_panel");
    image.color = colour;
    return o;
}

engine::Image& MakeImage(engine::GameObject& parent, std::string name, std::string_view art,
                         engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 offset,
                         engine::Color colour) {
    engine::GameObject& o = Widget(parent, std::move(name), anchor, size, offset);
    auto& image = o.AddComponent<engine::Image>();
    // Without art the sprite stays unset and the aspect is not preserved, so the plain rectangle
    // fills the whole of `size`; with art the picture keeps its proportions inside it.
    if (!art.empty()) image.sprite = GameContent::Get().Sprite(art);
    image.color = colour;
    image.preserveAspect = !art.empty();
    return image;
}

engine::Text& MakeLabel(engine::GameObject& parent, std::string name, std::string text,
                        engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 offset,
                        int fontSize, engine::Color colour, engine::TextAnchor align,
                        engine::FontStyle style) {
    engine::GameObject& o = Widget(parent, std::move(name), anchor, size, offset);
    auto& label = o.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    // Integer arithmetic that rounds 60 % up: 38 gives 118 / 5 = 23, while 32 gives 20 and is
    // raised to SMALL_SIZE, 21.
    label.minFontSize = std::max(SMALL_SIZE, (fontSize * 3 + 4) / 5);
    label.color = colour;
    label.alignment = align;
    label.fontStyle = style;
    return label;
}

engine::Button& MakeButton(engine::GameObject& parent, std::string name, std::string caption,
                           std::string_view icon, engine::Vector2 anchor, engine::Vector2 size,
                           engine::Vector2 offset, engine::Color colour,
                           std::function<void()> onClick) {
    engine::GameObject& o = MakeCard(parent, std::move(name), anchor, size, offset, colour);
    auto& button = o.AddComponent<engine::Button>();
    // Must be set before KeepCaptionReadable below, which reads the image from it; MakeCard has
    // already added that image.
    button.targetGraphic = o.GetComponent<engine::Image>();
    // An empty function is not registered, since calling one would throw.
    if (onClick) button.onClick.AddListener(std::move(onClick), engine::ListenerKind::Scene);
    float iconSpace = 0;
    if (!icon.empty()) {
        float side = size.y * 0.5f;
        MakeImage(o, "Icon", icon, {0, 0.5f}, {side, side}, {size.y * 0.3f, 0});
        iconSpace = size.y * 0.5f;
    }
    // The icon's space is taken off both sides, and the caption moves right by only part of it. A
    // 300 × 80 button with an icon has iconSpace 40, so the label is 196 wide and shifted by 24;
    // without an icon it is 276 wide and centred.
    auto& label =
        MakeLabel(o, "Text", std::move(caption), {0.5f, 0.5f},
                  {size.x - 2 * iconSpace - 24, size.y}, {iconSpace * 0.6f, 0}, BUTTON_SIZE, CREAM,
                  engine::TextAnchor::MiddleCenter, engine::FontStyle::Bold);
    label.wrap = false;
    KeepCaptionReadable(button, label);
    SoundOnPress(button);
    return button;
}

TintedRow MakeTintedRow(engine::GameObject& parent, engine::Vector2 size, engine::Color shape) {
    TintedRow r;
    r.row = &Widget(parent, "row", {0.5f, 1.0f}, size, {0, 0});
    engine::GameObject& forma = MakePanel(*r.row, "forma");
    // Replaces the full stretch from MakePanel with margins: in a 600 × 100 row the shape becomes
    // 584 × 90 and the strip below 588 × 94, which covers the shape by 2 units on every side.
    forma.GetComponent<engine::RectTransform>()->Stretch(8, 5, 8, 5);
    r.shape = &forma.AddComponent<engine::Image>();
    r.shape->sprite = GameContent::Get().Sprite("ui_panel");
    r.shape->color = shape;
    r.shape->raycastTarget = false;
    r.strip = &MakePanel(*r.row, "fondo");
    r.strip->GetComponent<engine::RectTransform>()->Stretch(6, 3, 6, 3);
    auto& strip = r.strip->AddComponent<engine::Image>();
    strip.sprite = GameContent::Get().Sprite("ui_panel");
    strip.color = BLUE.WithAlpha(0.82f);
    strip.raycastTarget = false;
    return r;
}

void KeepCaptionReadable(engine::Button& button, engine::Text& caption) {
    auto& keep = button.gameObject().AddComponent<ReadableCaption>();
    keep.button = &button;
    // Null when the target graphic is unset or is not an Image. It is read once here, so a target
    // graphic assigned later is not picked up.
    keep.image = dynamic_cast<engine::Image*>(button.targetGraphic);
    keep.caption = &caption;
    keep.light = CREAM;
    keep.dark = NIGHT;
    keep.under = NAVY;
}

}  // namespace game::ui
