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

#include "engine/core/game_object.h"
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

    // ---- log
    bool LogContains(std::string_view text) const;

private:
    double frameStep_;
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace engine
