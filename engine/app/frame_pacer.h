// FramePacer: when the next frame may start, so that the game draws at the display's rate and
// not as fast as the machine goes (battery and heat on a phone).
//
// The host calls EndFrame() between two frames (before the next one, so the first frame and a
// frame that quits wait for nothing); it waits until the next frame is due:
// - a display that waits for its vertical blank in Present (vsync) paces the loop itself; the
//   timer then only stops a loop whose vsync does not really wait (a virtual display), at a
//   rate a little above the display's so that it never makes a frame miss its blank;
// - otherwise a frame timer at the display's rate (deadlines one period apart, so the rate holds
//   whatever each frame costs; a frame that ran late starts the next period at once);
// - an idle screen (nothing on it changed for a while, the host decides) uses the lower idle
//   rate, and its wait ends early when input arrives, so a touch is answered at once;
// - a rate of 0 (the fast fixed clock) never waits.
// Time and waiting are injected, so the pacing's decisions can be tested without a clock.
#pragma once

#include <functional>

namespace engine {

class FramePacer {
public:
    struct Hooks {
        // Seconds on a steady clock.
        std::function<double()> now;
        // Waits up to `seconds`; with `wakeOnInput`, returns early when input arrives.
        std::function<void(double seconds, bool wakeOnInput)> wait;
    };
    // How far below the display's period the safety timer of a vsync'd display lets a frame end.
    static constexpr double VSYNC_SLACK = 0.9;

    // Real time and a sleep that input does not end (headless runs).
    FramePacer();
    explicit FramePacer(Hooks hooks) : hooks_(std::move(hooks)) {}

    // Frames a second the loop keeps to (the display's refresh rate); 0 turns pacing off.
    void SetRate(double framesPerSecond) { rate_ = framesPerSecond; }
    // Frames a second of an idle screen; 0 or a rate above SetRate's keeps the full rate.
    void SetIdleRate(double framesPerSecond) { idleRate_ = framesPerSecond; }
    // Whether Present waits for the display's vertical blank.
    void SetVsync(bool vsync) { vsync_ = vsync; }
    double Rate() const { return rate_; }

    // Ends a frame: waits until the next one is due. `idle`: the screen has not changed lately.
    void EndFrame(bool idle);
    // The period the last EndFrame kept to, in seconds (0 when pacing is off).
    double LastPeriod() const { return lastPeriod_; }

private:
    Hooks hooks_;
    double rate_ = 0;
    double idleRate_ = 0;
    bool vsync_ = false;
    bool started_ = false;
    double deadline_ = 0;
    double lastPeriod_ = 0;
};

}  // namespace engine
