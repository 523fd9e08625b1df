// engine/platform/screen.h — what the game knows about the device's screen and memory.
//
// Screen is a process-wide service (the game has one screen): its size in pixels, the device's
// system and graphics memory, the rendering quality level, and the never-sleep flag. Headless
// runs get the documented defaults of ScreenSettings; the window backend reports the real size
// with SetSize whenever the window changes, and tests set what they need with Configure.
//
// The game's screen may be a part of the window, its stage: a game made for portrait screens
// sets `landscapeStageAspect`, and a window wider than tall (a phone turned, a desktop window)
// then holds a centred portrait stage of that shape, the full height of the window. Width() and
// Height() are the stage's: cameras, canvases and the game's own code see a portrait phone. The
// drawer puts the stage in the middle of the window and fills the bands beside it with the
// stage's backdrop; the input backend and the script driver take window pixels and subtract
// StageX() and StageY().
//
// A phone's screen may have edges where the game should put no control or text: a notch or a
// camera's cut-out, rounded corners, the home bar. The platform reports how far they reach into
// the window (SetSafeInsets; a page from its env(safe-area-inset-*)); StageInsets() is the part
// of them that lies over the stage, which canvases keep their widgets out of (ui/canvas.h).
#pragma once

#include <string>
#include <vector>

namespace engine {

/// How far a screen's unsafe edges (a notch, rounded corners, the home bar) reach in, pixels.
struct ScreenInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// The device as the game sees it; the defaults describe a mid-range portrait phone.
struct ScreenSettings {
    int width = 720;    ///< pixels of the whole window
    int height = 1280;  ///< pixels of the whole window
    /// Width over height of the stage in a window wider than tall; 0 uses the whole window.
    float landscapeStageAspect = 0.0f;
    /// The window's unsafe edges (none on a desktop).
    ScreenInsets safeInsets;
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

    /// The game's screen (the stage) width in pixels.
    static int Width();
    /// The game's screen (the stage) height in pixels.
    static int Height();
    /// The whole window's size in pixels (the stage's unless the window is wider than tall).
    static int WindowWidth();
    static int WindowHeight();
    /// Where the stage's top-left pixel lies in the window.
    static int StageX();
    static int StageY();
    /// Called by the window backend when the drawable size changes (the window's size).
    static void SetSize(int width, int height);
    /// Called by the platform when the window's unsafe edges change (a turned phone); negative
    /// values count as none.
    static void SetSafeInsets(const ScreenInsets& insets);
    /// How far the unsafe edges reach into the stage, stage pixels (a band beside a centred
    /// landscape stage may hold them all), never more than leaves the stage a pixel each way.
    static ScreenInsets StageInsets();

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
