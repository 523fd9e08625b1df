// engine/core/clock.h — where frame time comes from.
//
// The window runs on a `RealClock` (wall time between frames). Tests, `--fast` and headless
// plays run on a `FixedClock`: every frame lasts exactly `step` seconds and frames follow each
// other as fast as the machine goes. The fixed clock never runs ahead of outside work: before a
// frame starts, the runtime waits in real time for every registered `OutsideWork` source (HTTP
// transfers) to have nothing in flight, so headless plays against real servers are
// deterministic. Each source bounds its own wait (every transfer has a time-out); the runtime
// also gives up on a source after its `MaxWaitSeconds`, logs a warning and starts the frame.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// A time-out given in seconds as a whole number of milliseconds, at least 1 and at most about
// 31 years: a huge, infinite or NaN value cannot overflow a conversion (a cast or lround past
// the range of the integer is undefined and turned "wait forever" into "give up at once").
inline std::chrono::milliseconds TimeoutFromSeconds(double seconds) {
    constexpr double MAX_MS = 1e12;
    double ms = seconds * 1000.0;
    if (!(ms >= 1.0)) ms = 1.0;  // also NaN
    if (!(ms <= MAX_MS)) ms = MAX_MS;
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms + 0.5));
}

class Clock {
public:
    virtual ~Clock() = default;
    // The unscaled length of the frame about to start, in seconds. May sleep (real clock cap).
    virtual double NextFrameDelta() = 0;
    // True when frames must wait for outside work before they start (the fixed clock).
    virtual bool WaitsForOutsideWork() const = 0;
};

// Wall time between frames, capped at `maxDelta` so a stall does not fire a burst of steps.
class RealClock : public Clock {
public:
    explicit RealClock(double maxDelta = 1.0 / 3.0) : maxDelta_(maxDelta) {}
    double NextFrameDelta() override;
    bool WaitsForOutsideWork() const override { return false; }

private:
    using Steady = std::chrono::steady_clock;
    double maxDelta_;
    Steady::time_point last_{};
    bool started_ = false;
};

// Every frame lasts `step` seconds (60 Hz by default).
class FixedClock : public Clock {
public:
    explicit FixedClock(double step = 1.0 / 60.0) : step_(step) {}
    double NextFrameDelta() override { return step_; }
    bool WaitsForOutsideWork() const override { return true; }
    double Step() const { return step_; }

private:
    double step_;
};

// Something outside the frame loop that tasks wait on (the HTTP client). The runtime pumps
// every source once at the start of each frame; under a fixed clock it keeps pumping, blocking
// up to `maxWaitSeconds` a call, until no source has work in flight.
class OutsideWork {
public:
    virtual ~OutsideWork() = default;
    virtual bool HasWorkInFlight() const = 0;
    // Makes progress; may block up to `maxWaitSeconds` for activity. Main thread only.
    virtual void Pump(double maxWaitSeconds) = 0;
    // The longest one frame waits in real time for this source's work in flight. A source
    // that bounds its own work (transfer time-outs) returns a little more than that bound.
    virtual double MaxWaitSeconds() const { return 60.0; }
};

}  // namespace engine
