// game/scenes/ui_kit.h — the few building blocks every screen of the game is made of, in the
// game's one flat look: full-screen panels, rounded buttons with a caption (and an icon),
// labels in DejaVu Sans, images of the procedural art.
//
// Every helper creates a child object under `parent` with a RectTransform laid out by anchors
// (canvas units of the 720 × 1280 reference screen, y up) and returns it, so a screen reads as
// a list of its widgets. Colours come from the art's palette.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/ui/graphic.h"

namespace engine {
class Button;
class GameObject;
class Scene;
}  // namespace engine

namespace game::ui {

// The palette as widget colours.
inline constexpr engine::Color NIGHT = engine::Color::FromBytes(7, 20, 38);
inline constexpr engine::Color NAVY = engine::Color::FromBytes(12, 36, 64);
inline constexpr engine::Color BLUE = engine::Color::FromBytes(5, 51, 76);
inline constexpr engine::Color STEEL = engine::Color::FromBytes(32, 78, 112);
inline constexpr engine::Color TEAL = engine::Color::FromBytes(30, 120, 136);
inline constexpr engine::Color LEAF = engine::Color::FromBytes(92, 178, 88);
// The button colours under cream captions: a deep green for going on, a brick red for closing
// and refusing (the leaf green and the coral are too light for light text).
inline constexpr engine::Color FOREST = engine::Color::FromBytes(40, 120, 64);
inline constexpr engine::Color BRICK = engine::Color::FromBytes(190, 64, 58);
inline constexpr engine::Color SUN = engine::Color::FromBytes(255, 206, 86);
inline constexpr engine::Color CORAL = engine::Color::FromBytes(240, 106, 94);
inline constexpr engine::Color CREAM = engine::Color::FromBytes(250, 244, 230);
inline constexpr engine::Color SHADE = engine::Color(0.02f, 0.06f, 0.12f, 0.72f);

// Font sizes of the screens (canvas units).
inline constexpr int TITLE_SIZE = 64;
inline constexpr int HEADING_SIZE = 44;
inline constexpr int BUTTON_SIZE = 38;
inline constexpr int BODY_SIZE = 32;
// The smallest size a player reads: 14 pixels on the smallest phone the screens are made for
// (480 × 854, two thirds of the 720 × 1280 design). No label is made smaller, and best fit
// shrinks none below it (a longer text ends in "…" instead).
inline constexpr int SMALL_SIZE = 21;

// A screen-space canvas root covering the screen, drawn in `sortingOrder`.
engine::GameObject& MakeCanvas(engine::GameObject& parent, std::string name, int sortingOrder);
// An empty widget stretched over its parent (a screen, a group).
engine::GameObject& MakePanel(engine::GameObject& parent, std::string name);
// A rounded panel of `colour` at a point of the parent: `anchor` 0..1, `size` and `offset` in
// canvas units.
engine::GameObject& MakeCard(engine::GameObject& parent, std::string name, engine::Vector2 anchor,
                             engine::Vector2 size, engine::Vector2 offset, engine::Color colour);
// An image of the art called `art` (empty: a plain rectangle) pinned like MakeCard.
engine::Image& MakeImage(engine::GameObject& parent, std::string name, std::string_view art,
                         engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 offset,
                         engine::Color colour = {1, 1, 1, 1});
// A label pinned like MakeCard; best fit shrinks it no further than SMALL_SIZE (nor below 60 % of
// its size).
engine::Text& MakeLabel(engine::GameObject& parent, std::string name, std::string text,
                        engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 offset,
                        int fontSize, engine::Color colour = CREAM,
                        engine::TextAnchor align = engine::TextAnchor::MiddleCenter,
                        engine::FontStyle style = engine::FontStyle::Normal);
// A rounded button with a bold caption (and an icon at its left when `icon` is not empty).
// The object is named `name` (the operation it runs, or the field that refers to it); its
// caption label is its child "Text". The caption stays readable whatever colour the button
// takes later (KeepCaptionReadable).
engine::Button& MakeButton(engine::GameObject& parent, std::string name, std::string caption,
                           std::string_view icon, engine::Vector2 anchor, engine::Vector2 size,
                           engine::Vector2 offset, engine::Color colour,
                           std::function<void()> onClick);

// A list row whose shape the game tints (white for other players, darker for the player's own)
// seen through a translucent blue strip that holds the row's parts. The list sizes the row;
// shape and strip keep a small margin inside it, the shape a little inside the strip so that
// no rim of it shows around the strip's rounded edge.
struct TintedRow {
    engine::GameObject* row = nullptr;
    engine::Image* shape = nullptr;
    engine::GameObject* strip = nullptr;
};
TintedRow MakeTintedRow(engine::GameObject& parent, engine::Vector2 size, engine::Color shape);

// Gives the caption the dark or the light caption colour whenever the button's colour or state
// would make it hard to read (a form's white enabled button, a greyed locked one).
void KeepCaptionReadable(engine::Button& button, engine::Text& caption);

}  // namespace game::ui
