/*
 * Holds the window size, the safe insets, the quality level and the sleep flag in one static
 * state, and derives from them the stage, the part of the window the game draws in. Configure and
 * SetSize recompute the stage rectangle at once, so the size getters only read stored values.
 * Insets are stored in window pixels and converted to stage pixels on each StageInsets call, so
 * they stay right whichever of size or insets changes first.
 */
#include "engine/platform/screen.h"

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"

namespace engine {
namespace {

struct ScreenState {
    ScreenSettings settings;
    bool neverSleep = false;
    // the stage inside the window
    int stageX = 0, stageY = 0, stageWidth = 720, stageHeight = 1280;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

// The stage for the window as the settings give it.
void PlaceStage(ScreenState& s) {
    const int w = s.settings.width, h = s.settings.height;
    s.stageX = 0;
    s.stageY = 0;
    s.stageWidth = w;
    s.stageHeight = h;
    const float aspect = s.settings.landscapeStageAspect;
    if (aspect <= 0.0f || w <= h) return;
    // A 1280x720 window with aspect 0.5625 gives a stage 405 wide at x = 437, the odd spare pixel
    // going to the right band. An aspect too wide for the window is cut to its full width.
    s.stageWidth = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * aspect)), 1, w);
    s.stageX = (w - s.stageWidth) / 2;
}

}  // namespace

void Screen::Configure(const ScreenSettings& settings) {
    ENGINE_ASSERT(!settings.qualityNames.empty(),
                  "ScreenSettings needs at least one quality level");
    State().settings = settings;
    State().neverSleep = false;
    PlaceStage(State());
    // Comes after the settings are stored, because the level is clamped against the new list of
    // names.
    SetQualityLevel(settings.qualityLevel);
}

int Screen::Width() {
    return State().stageWidth;
}
int Screen::Height() {
    return State().stageHeight;
}
int Screen::WindowWidth() {
    return State().settings.width;
}
int Screen::WindowHeight() {
    return State().settings.height;
}
int Screen::StageX() {
    return State().stageX;
}
int Screen::StageY() {
    return State().stageY;
}

void Screen::SetSize(int width, int height) {
    ENGINE_ASSERT(width > 0 && height > 0, "Screen::SetSize needs a positive size");
    State().settings.width = width;
    State().settings.height = height;
    PlaceStage(State());
}

void Screen::SetSafeInsets(const ScreenInsets& insets) {
    State().settings.safeInsets = {std::max(0, insets.left), std::max(0, insets.top),
                                   std::max(0, insets.right), std::max(0, insets.bottom)};
}

ScreenInsets Screen::StageInsets() {
    const ScreenState& s = State();
    const ScreenInsets& window = s.settings.safeInsets;
    // what the window's edge bands beside (and over) the stage do not already take
    const int rightBand = s.settings.width - s.stageX - s.stageWidth;
    const int bottomBand = s.settings.height - s.stageY - s.stageHeight;
    // With that 405-wide stage, a left inset of 450 leaves 13 after the 437-pixel band, and one of
    // 100 leaves 0.
    ScreenInsets in{std::max(0, window.left - s.stageX), std::max(0, window.top - s.stageY),
                    std::max(0, window.right - rightBand), std::max(0, window.bottom - bottomBand)};
    // a stage keeps at least a pixel each way
    if (in.left + in.right >= s.stageWidth) in.left = in.right = 0;
    // Insets that would use up the whole height are both dropped, not shrunk: 400 and 320 on a
    // 720-high stage become 0 and 0.
    if (in.top + in.bottom >= s.stageHeight) in.top = in.bottom = 0;
    return in;
}

int Screen::SystemMemorySize() {
    return State().settings.systemMemoryMb;
}
int Screen::GraphicsMemorySize() {
    return State().settings.graphicsMemoryMb;
}

int Screen::QualityLevel() {
    return State().settings.qualityLevel;
}

void Screen::SetQualityLevel(int level) {
    // An empty list would make this -1 and the clamp range invalid, hence the assertion in
    // Configure.
    int last = static_cast<int>(State().settings.qualityNames.size()) - 1;
    State().settings.qualityLevel = std::clamp(level, 0, last);
}

const std::vector<std::string>& Screen::QualityNames() {
    return State().settings.qualityNames;
}

bool Screen::NeverSleep() {
    return State().neverSleep;
}
void Screen::SetNeverSleep(bool neverSleep) {
    State().neverSleep = neverSleep;
}

}  // namespace engine
