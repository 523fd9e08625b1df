// tests/support/screen_look.h — what a player sees on the screen as it is now: the frame drawn
// offscreen, whether a label is hidden under something drawn after it, and how well every
// button's caption reads in each of the button's looks.
//
// The checks draw the frame with the real drawer and renderer and read the pixels back, so
// they see the colours a player would, whatever mechanism chose them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"
#include "engine/core/math.h"

namespace engine {
class Runtime;
}

namespace test_support {

// The scene drawn offscreen at the window's size: RGBA pixels, rows top to bottom.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
engine::Result<Frame> DrawFrame();

// The colour most pixels of a rectangle have (top-left pixels): a flat button's background.
engine::Color Dominant(const Frame& frame, engine::Rect topLeft);

// The pixel size the shown label `path` is drawn at (its font size at the canvas's scale, after
// best fit); 0 when it is not a shown label.
int DrawnTextSize(engine::Runtime& runtime, std::string_view path);

// The widgets drawn after the shown object `path` that cover part of it (their paths), other
// than the object's own children: what hides a message line.
std::vector<std::string> CoveredBy(engine::Runtime& runtime, std::string_view path);

// What the caption checks need of the running game: a frame, and a finger.
struct Player {
    std::function<void()> frame;
    std::function<void(float, float)> touchDown;  // top-left pixels
    std::function<void()> touchUp;
};

// One caption in one look of its button.
struct CaptionLook {
    std::string button;  // the button's path
    std::string look;    // "normal", "pressed", "disabled", "selected", "deselected"
    float contrast = 0;
    std::string ToString() const;
};

// Every button shown on screen with a caption, that a finger can reach (nothing covers its
// middle), in each of its looks: as it is, held down, locked (as the game locks a button:
// ButtonUtil), and chosen and not chosen for a tab. Each button is put back as it was. The
// buttons whose path contains one of `skip` are left out.
std::vector<CaptionLook> CaptionLooks(engine::Runtime& runtime, const Player& player,
                                      const std::vector<std::string>& skip = {});

}  // namespace test_support
