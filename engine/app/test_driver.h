// engine/app/test_driver.h — runs the game's runtime headless for tests and benchmarks.
//
// A `TestDriver` owns a runtime on a fixed clock (60 Hz by default, as fast as the machine goes,
// waiting for outside work like HTTP transfers), with the console log silenced but captured.
// Tests build or load a scene, step frames or advance time, find objects by name or path and
// read what was logged. The input, widget and device helpers live beside it (they drive the
// headless devices of engine/input, engine/ui and engine/platform).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace engine {

class TestDriver {
public:
    explicit TestDriver(double frameStep = 1.0 / 60.0);
    ~TestDriver();

    Runtime& runtime() { return *runtime_; }
    double FrameStep() const { return frameStep_; }

    // Registers `builder` as the scene `name` and loads it.
    Scene& LoadScene(const std::string& name, Runtime::SceneBuilder builder);
    // Loads a scene registered earlier.
    Scene& LoadScene(const std::string& name);

    // ---- time
    void Frames(int count = 1);
    // Runs frames until `seconds` of unscaled clock time have passed.
    void RunFor(double seconds);
    // Runs frames until `seconds` of game time have passed; false if `maxSeconds` of clock time
    // went by first (a paused game).
    bool AdvanceGameTime(double seconds, double maxSeconds = 600);
    // Runs frames until `condition` holds; false if `maxSeconds` of clock time went by first.
    bool RunUntil(const std::function<bool()>& condition, double maxSeconds = 30);

    // ---- objects
    // The one object matching a name or path; a test failure (assert) names all matches when
    // there are several and says when there is none.
    GameObject& Get(std::string_view path);
    // nullptr when nothing matches; the first match when several do.
    GameObject* Find(std::string_view path);
    // Shown in the hierarchy; false for a missing object.
    bool IsShown(std::string_view path);

    // ---- fingers and the device (engine/input); positions are window pixels from the top left
    // (the stage's but in a landscape window, see engine/platform/screen.h)
    // Each queues an event for the next frame, as a device would.
    void TouchDown(float x, float y, int finger = 0);
    void TouchMove(float x, float y, int finger = 0);
    void TouchUp(int finger = 0);
    // A finger down at (x, y) for one frame, then lifted for one frame: a tap through whatever
    // is on screen there (a widget takes it before the world).
    void Tap(float x, float y);
    // The device's acceleration in units of gravity (flat on a table: 0, 0, −1).
    void Tilt(Vector3 acceleration);
    // The back key goes down in the next frame.
    void PressBack();

    // ---- widgets (engine/ui); each fails with a text that says why (no such object, several,
    // not shown, not interactable, not that kind of widget)
    // Presses the button `path` without hit-testing; fails when it is not shown in the
    // hierarchy or not interactable.
    Result<void> Click(std::string_view path);
    // Replaces the input field's text as the player would, firing its value-changed listeners.
    Result<void> Type(std::string_view path, std::string_view text);
    // Sets the toggle as a tap would, firing its listeners when the value changes.
    Result<void> SetToggle(std::string_view path, bool on);
    // The text of a label, or of an input field.
    Result<std::string> ReadText(std::string_view path);
    // Where a finger goes to touch the object (top-left window pixels): the middle of a widget,
    // or of a world object's sprite (its position without one) as the main camera shows it.
    Result<Vector2> ScreenPosition(std::string_view path);
    // Taps the object's screen position.
    Result<void> TapObject(std::string_view path);

    bool LogContains(std::string_view text) const;

    // ---- the screen as shown
    // The object tree of both scenes, one object a line: its name, "(hidden)", the screen
    // rectangle of a shown widget [x,y wxh] in top-left pixels and a label's text.
    std::string Dump();
    // What is wrong with the layout shown now (engine/ui/layout_check.h); empty when nothing.
    std::vector<std::string> CheckLayout();

private:
    // The one object matching `path` in the active, then the persistent scene; an error when
    // none or several match.
    Result<GameObject*> Resolve(std::string_view path);

    double frameStep_;
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace engine
