// A headless session for the scene tests and the benchmark: the real session scene with small
// test micro-games that report lost, won or energy when told, by messages sent up the hierarchy
// from a piece as the real ones do.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/test_driver.h"
#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "game/scenes/session_scene.h"
#include "game/session/i_game_behaviour.h"

namespace game::testing {

class TestMicroGame : public engine::Component, public IGameBehaviour {
public:
    void Load() override { ++loads; }
    void RoundTime(float time) override {
        ++roundTimes;
        lastRoundTime = time;
    }
    void SetSpeed(float min, float max) override {
        lastMinSpeed = min;
        lastMaxSpeed = max;
    }
    void GameEnded() override { ++ended; }

    // Reports sent from the micro-game's piece, up through the session object.
    void ReportLost();
    void ReportWon();
    void ReportEnergy();

    int loads = 0;
    int roundTimes = 0;
    int ended = 0;
    float lastRoundTime = 0;
    float lastMinSpeed = 0;
    float lastMaxSpeed = 0;
};

// The test driver's runtime (a fixed 60 Hz frame) with the session scene built from test
// micro-games.
class SessionHarness {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit SessionHarness(std::vector<MicroGameSettings> microGames);
    ~SessionHarness();

    // Adds the main scene's player record (its save file in `dataDir`) and audio manager (four
    // sources, a silent clip per effect named after its id, looping silent music).
    void AddShell(const std::filesystem::path& dataDir);
    // Shows the session object and its panels, as the main menu does to enter a game.
    void Enter();
    // Hides them, as leaving to the main menu does.
    void Leave();
    void Frames(int n);
    // Runs whole frames for `seconds` of clock time.
    void Seconds(double seconds);
    // Runs frames until `done` holds or `maxSeconds` have passed; false on time-out.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 60) {
        return driver.RunUntil(done, maxSeconds);
    }

    // The micro-game whose object is shown, or null.
    TestMicroGame* Playing() const;
    int PlayingIndex() const;
    TestMicroGame& MicroGame(int index) const {
        return *microGames_[static_cast<std::size_t>(index)];
    }
    // Shown in the hierarchy, by name or path; a missing object fails the test.
    bool Shown(const std::string& path);
    std::string Text(const std::string& path);
    // Presses a shown, interactable button; anything else fails the test.
    void Click(const std::string& path);

    engine::TestDriver driver;
    engine::Runtime& runtime;
    SessionScene scene;
    Games* games = nullptr;

private:
    std::vector<TestMicroGame*> microGames_;
};

}  // namespace game::testing
