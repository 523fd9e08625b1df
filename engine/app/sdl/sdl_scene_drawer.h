// SdlSceneDrawer: turns what is shown in the scene into a frame's draw list.
//
// The world first: every shown camera in depth order, each drawing every shown sprite
// renderer (in their draw order) through its own view into its viewport. Then the widgets of
// every canvas over the world, in the widgets' draw order, with scroll views clipped. Images
// whose sprite is a panel are drawn as nine-slices so their rounded corners keep their shape
// at any size; a button that cannot be pressed shows its image greyed, and one held down
// shows it darker. Labels are fitted into their boxes (engine/ui/text_layout.h); an input
// field's line longer than its box scrolls inside it, keeping the focused field's caret in sight.
//
// The drawer only reads the scene; it keeps its lists between frames, so drawing a screen
// allocates nothing once the lists have grown to the busiest one.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/ui/ui_system.h"

namespace engine {

class Camera;
class Selectable;
class SpriteRenderer;
class Text;

class SdlSceneDrawer {
public:
    // Pixels of a panel texture's corner (a quarter of its side) that stay unscaled.
    static constexpr float PANEL_CORNER_SHARE = 0.25f;

    // Fills `list` (cleared first) with the current frame for an output of width × height
    // pixels. On the window of a landscape screen the game's stage (engine/platform/screen.h)
    // is drawn in its place, and the bands beside it show what covers the whole stage (its
    // backdrop, running on sideways mirrored, and any shade over it).
    void Build(SdlDrawList& list, int width, int height);
    // The colour the frame is cleared with: the first camera's background.
    DrawTint Background() const { return background_; }

private:
    struct StageBox {
        int x, y, w, h;
    };
    // Moves the stage's items into `stage` of the window and adds the bands around it.
    void PlaceStage(SdlDrawList& list, const StageBox& stage, int width, int height);
    void AddWorld(SdlDrawList& list, int width, int height);
    // Whether a picture has no transparent pixel (worked out when the texture was made).
    bool Opaque(const PixelSource& source);
    void AddWidgets(SdlDrawList& list, int height);
    // A label, fitted into its box; an input field's line scrolled to show its caret.
    void AddText(SdlDrawList& list, const Text& text, const UiDrawItem& w, const PixelRect& rect,
                 const DrawTint& tint);

    std::vector<Camera*> cameras_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<UiDrawItem> widgets_;
    std::vector<const Selectable*> pressed_;
    std::vector<DrawItem> staged_;  // the window's items while the stage is placed
    DrawTint background_{0, 0, 0, 1};
    double caretClock_ = 0;
    std::string caretPrefix_;  // the part of a field's line before its caret, measured
};

}  // namespace engine
