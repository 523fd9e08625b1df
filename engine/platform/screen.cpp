/*
 * Holds the screen size, memory figures, quality level and never-sleep flag in one process-wide
 * state that the static methods read and write. Configure replaces the settings and clears the
 * never-sleep flag; SetSize and SetQualityLevel then change single values.
 */
#include "engine/platform/screen.h"

#include <algorithm>

#include "engine/core/assert.h"

namespace engine {
namespace {

struct ScreenState {
    ScreenSettings settings;
    bool neverSleep = false;
};

ScreenState& State() {
    static ScreenState state;
    return state;
}

}  // namespace

void Screen::Configure(const ScreenSettings& settings) {
    ENGINE_ASSERT(!settings.qualityNames.empty(),
                  "ScreenSettings needs at least one quality level");
    State().settings = settings;
    State().neverSleep = false;
    // The copied level has not been checked yet, so it is passed through the clamp: level 9 with
    // six names becomes 5.
    SetQualityLevel(settings.qualityLevel);
}

int Screen::Width() {
    return State().settings.width;
}
int Screen::Height() {
    return State().settings.height;
}

void Screen::SetSize(int width, int height) {
    ENGINE_ASSERT(width > 0 && height > 0, "Screen::SetSize needs a positive size");
    State().settings.width = width;
    State().settings.height = height;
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
    // Needs at least one name, which Configure asserts: an empty list would give -1, and
    // std::clamp requires its upper bound not to be below the lower.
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
