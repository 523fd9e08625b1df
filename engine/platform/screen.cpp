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
