// ScriptDriver: plays a parsed script (script.h) against the running game.
//
// The driver owns the timing and the checks; what a command does to the game is the host's
// business (ScriptHost below), so the same driver runs headless under the fixed clock and with
// a window in real time. Every command runs between two frames. A failed expectation stops the
// script with a message naming the line, what was expected and what was seen; Run() then
// returns 1. A game that ends before the script does (the back key on a menu, a closed window)
// fails it too, naming the first line not run, so a script cannot pass by ending early. A
// script that ends without `quit` ends the game too.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/app/script.h"
#include "engine/base/result.h"
#include "engine/core/coroutine.h"
#include "engine/core/math.h"

namespace engine {

// What the driver needs from the game. What can fail gives an engine::Result.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Runs one frame of the game (input, frame calls, drawing).
    virtual void StepFrame() = 0;
    // Unscaled clock seconds since start (fixed steps headless, real time with a window).
    virtual double ClockSeconds() = 0;
    // Whether the game asked to quit (back key on a menu, window closed).
    virtual bool QuitRequested() = 0;

    // Objects by name or path (A/B/C); the error lists the paths when a bare name is ambiguous.
    virtual Result<bool> IsShown(const std::string& name) = 0;
    virtual Result<std::string> Text(const std::string& name) = 0;
    // Screen position (top-left pixels) of the middle of what the object shows.
    virtual Result<Vector2> ScreenPosition(const std::string& name) = 0;
    virtual Result<void> Click(const std::string& name) = 0;
    virtual Result<void> Type(const std::string& name, const std::string& text) = 0;
    virtual Result<void> Toggle(const std::string& name, bool on) = 0;

    // Fingers (top-left pixels; finger 0 is the first) and the device.
    virtual void TouchDown(int finger, float x, float y) = 0;
    virtual void TouchMove(int finger, float x, float y) = 0;
    virtual void TouchUp(int finger) = 0;
    virtual void Tilt(float x, float y, float z) = 0;
    virtual void Back() = 0;

    // The platform: the native dialog, the system browser, opened addresses.
    virtual Result<void> AnswerDialog(const std::string& answer) = 0;
    virtual Result<void> AnswerBrowser(const std::string& userId,
                                       const std::vector<std::string>& denied) = 0;
    virtual std::vector<std::string> OpenedUrls() = 0;

    // Output.
    virtual bool LogContains(const std::string& text) = 0;
    virtual std::string LogTail() = 0;
    virtual Result<void> Screenshot(const std::string& path) = 0;
    // The object tree, each shown widget with its screen rectangle.
    virtual std::string Dump() = 0;
    // What is wrong with the layout shown now, one line each (engine/ui/layout_check.h).
    virtual std::vector<std::string> CheckLayout() = 0;
    // The shown labels drawn smaller than `minPixels`, one line each.
    virtual std::vector<std::string> SmallTexts(int minPixels) = 0;
};

class ScriptDriver {
public:
    // Where messages go (stderr by default in the program; a string in tests).
    using Output = std::function<void(const std::string&)>;
    // Told once per line as it ends: the line and whether it passed.
    using LineDone = std::function<void(const ScriptCommand&, bool passed)>;

    ScriptDriver(ScriptHost& host, Output out, LineDone lineDone = {});
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // Plays every command, stepping the host's frames itself; 0 when the script ran to its end
    // or `quit`, 1 at the first failure or when the game ended with lines left to run.
    int Run(const std::vector<ScriptCommand>& commands);

    // The same play for a host whose frames come from outside (a browser's frame loop): Start
    // runs the script up to the first point where it needs a frame; after each frame the host
    // calls Resume, which runs on to the next such point. Both return true while the script
    // still needs frames; then ExitCode() holds what Run would have returned. `commands` must
    // outlive the play.
    bool Start(const std::vector<ScriptCommand>& commands);
    bool Resume();
    int ExitCode() const { return exitCode_; }

    // A piece of the play that can wait for frames (internal; a coroutine).
    class Steps;

private:
    struct NextFrame;

    Steps Play(const std::vector<ScriptCommand>& commands);
    // Runs frames until `seconds` of clock time have passed (at least one frame when > 0).
    Steps Advance(double seconds);
    bool Fail(const ScriptCommand& c, const std::string& expected, const std::string& seen);
    // Runs one command; false stops the script (`stop` tells a quit from a failure).
    Steps Execute(const ScriptCommand& c, bool* stop);

    ScriptHost& host_;
    Output out_;
    LineDone lineDone_;
    std::coroutine_handle<> play_;     // the whole play, while it runs
    std::coroutine_handle<> waiting_;  // the innermost piece, suspended until the next frame
    int exitCode_ = 0;
};

}  // namespace engine
