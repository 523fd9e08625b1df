// SdlAppHost: the running program around the runtime — a window (or, headless, an offscreen
// surface made on demand for screenshots), SDL input, sound, drawing, and the script host.
//
// A person plays with RunUntilQuit(); a script plays with RunScript(), which answers the
// script driver's questions from the live scene through the test driver (objects by name or
// path, widgets, fingers, the log), with or without a window. The clock is real time unless
// `fast` asks for the fixed step. Both loops are RunOneFrame() over and over, so a platform
// whose own loop calls back once per frame (a browser) can run the same frames.
//
// On the real clock frames are paced (FramePacer): at the display's rate with a window (vsync
// where the driver gives it), at 60 a second headless, at `idleRate` while nothing on screen
// changes; `fast` runs as fast as the machine goes. A frame whose drawing is the same as the one
// on screen is not drawn again, and a minimised or hidden window draws nothing while the game
// goes on ticking.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/frame_pacer.h"
#include "engine/app/script_driver.h"
#include "engine/base/result.h"
#include "engine/render/sdl/sdl_renderer.h"

namespace engine {

class GameObject;
class Runtime;
class SdlAudioDevice;
class TestDriver;
class SdlDrawList;
class SdlInput;
class SdlSceneDrawer;
class SdlText;
class SdlFontMetrics;

class SdlAppHost : public ScriptHost {
public:
    struct Config {
        bool headless = false;
        bool fast = false;
        int width = 720;
        int height = 1280;
        std::string title = "Arbolada";
        // How the window draws (the `render.driver` setting).
        SdlRenderer::WindowDrawing drawing = SdlRenderer::WindowDrawing::Auto;
        // Frames a second while the screen stays unchanged (the `render.idle_fps` setting).
        double idleRate = 30;
        // The game is made for portrait screens: a window wider than tall shows it in a
        // centred stage of this width over height (engine/platform/screen.h); 0 for none.
        float landscapeStageAspect = 9.0f / 16.0f;
    };
    // Unchanged frames in a row after which a screen counts as idle (about half a second).
    static constexpr int IDLE_AFTER_FRAMES = 30;

    explicit SdlAppHost(Config config);
    ~SdlAppHost() override;

    // Makes the runtime (and, with a window, the window, input and sound); without a display a
    // windowed run fails here.
    Result<void> Open();
    // Tells a person who started the game without a terminal why it stops, before any window:
    // the system's message box (nothing headless, or where there is no display). The caller
    // prints the same on its standard error.
    static void ShowStopMessage(const Config& config, const std::string& title,
                                const std::string& message);
    Runtime& GetRuntime();

    // One frame: the wait the pacing asks for since the last frame (none before the first),
    // then input, the game and drawing (when something changed).
    void RunOneFrame();
    // Plays until the game quits (back key on a menu, window closed); returns the exit code.
    int RunUntilQuit();
    // The window's or the offscreen surface's renderer; null headless before any screenshot.
    SdlRenderer* Renderer() { return renderer_.get(); }
    // Frames actually drawn and presented so far (an unchanged or hidden frame is not).
    std::int64_t DrawnFrames() const { return drawnFrames_; }
    // Plays `commands` after the first frame; returns the script's exit code.
    int RunScript(const std::vector<ScriptCommand>& commands, ScriptDriver::Output out);

    // ---- ScriptHost
    void StepFrame() override;
    double ClockSeconds() override;
    bool QuitRequested() override;
    Result<bool> IsShown(const std::string& name) override;
    Result<std::string> Text(const std::string& name) override;
    Result<Vector2> ScreenPosition(const std::string& name) override;
    Result<void> Click(const std::string& name) override;
    Result<void> Type(const std::string& name, const std::string& text) override;
    Result<void> Toggle(const std::string& name, bool on) override;
    void TouchDown(int finger, float x, float y) override;
    void TouchMove(int finger, float x, float y) override;
    void TouchUp(int finger) override;
    void Tilt(float x, float y, float z) override;
    void Back() override;
    Result<void> AnswerDialog(const std::string& answer) override;
    Result<void> AnswerBrowser(const std::string& userId,
                               const std::vector<std::string>& denied) override;
    std::vector<std::string> OpenedUrls() override;
    bool LogContains(const std::string& text) override;
    std::string LogTail() override;
    Result<void> Screenshot(const std::string& path) override;
    std::string Dump() override;
    std::vector<std::string> CheckLayout() override;
    std::vector<std::string> SmallTexts(int minPixels) override;

private:
    Result<GameObject*> FindUnique(const std::string& name);
    void PumpWindowEvents();
    // Draws the frame unless it is the one on screen already (or `force`), or nobody sees it.
    void Draw(bool force = false);
    bool Idle() const;
    // Opens the sound output (once the first frame is on screen).
    void OpenSound();

    Config config_;
    std::unique_ptr<TestDriver> driver_;
    Runtime* runtime_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlText> text_;
    // the font's sizes for fitting labels, headless too
    std::unique_ptr<SdlFontMetrics> metrics_;
    std::unique_ptr<SdlDrawList> drawList_;
    std::unique_ptr<SdlSceneDrawer> drawer_;
    std::unique_ptr<SdlInput> input_;
    std::shared_ptr<SdlAudioDevice> audio_;
    bool windowClosed_ = false;
    FramePacer pacer_;
    std::uint64_t shownFingerprint_ = 0;
    bool shownValid_ = false;
    int unchangedFrames_ = 0;
    std::int64_t drawnFrames_ = 0;
    std::int64_t framesRun_ = 0;
};

}  // namespace engine
