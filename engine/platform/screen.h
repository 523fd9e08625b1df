// engine/platform/screen.h — what the game knows about the device's screen and memory.
//
// Screen is a process-wide service (the game has one screen): its size in pixels, the device's
// system and graphics memory, the rendering quality level, and the never-sleep flag. Headless
// runs get the documented defaults of ScreenSettings; the window backend reports the real size
// with SetSize whenever the window changes, and tests set what they need with Configure.
#pragma once

#include <string>
#include <vector>

namespace engine {

/// The device as the game sees it; the defaults describe a mid-range portrait phone.
struct ScreenSettings {
    int width = 720;             ///< pixels
    int height = 1280;           ///< pixels
    int systemMemoryMb = 2048;   ///< the device's RAM in megabytes
    int graphicsMemoryMb = 512;  ///< the graphics memory in megabytes
    /// Names of the rendering quality presets, index = level; the renderer maps each level to
    /// its own choices (texture filtering, anti-aliasing).
    std::vector<std::string> qualityNames = {"Fastest", "Fast",      "Simple",
                                             "Good",    "Beautiful", "Fantastic"};
    int qualityLevel = 3;
};

/// Process-wide screen and device facts.
class Screen {
public:
    /// Replaces every value at once (start-up from the settings file, tests).
    static void Configure(const ScreenSettings& settings);

    /// Screen width in pixels.
    static int Width();
    /// Screen height in pixels.
    static int Height();
    /// Called by the window backend when the drawable size changes.
    static void SetSize(int width, int height);

    /// The device's system memory in megabytes.
    static int SystemMemorySize();
    /// The device's graphics memory in megabytes.
    static int GraphicsMemorySize();

    /// The current rendering quality level, an index into QualityNames().
    static int QualityLevel();
    /// Changes the quality level, expensive changes included, at once; a level outside the list
    /// is clamped to it.
    static void SetQualityLevel(int level);
    /// The names of the quality levels, in level order.
    static const std::vector<std::string>& QualityNames();

    /// True once the game asked the device never to dim or sleep the screen.
    static bool NeverSleep();
    /// Asks the device to keep the screen on (true) or to follow the system's setting (false).
    static void SetNeverSleep(bool neverSleep);
};

}  // namespace engine
