#include "engine/app/frame_pacer.h"

#include <chrono>
#include <thread>

namespace engine {

FramePacer::FramePacer()
    : hooks_{[] {
                 return std::chrono::duration<double>(
                            std::chrono::steady_clock::now().time_since_epoch())
                     .count();
             },
             [](double seconds, bool) {
                 std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
             }} {}

void FramePacer::EndFrame(bool idle) {
    if (rate_ <= 0) {
        lastPeriod_ = 0;
        return;
    }
    const bool slower = idle && idleRate_ > 0 && idleRate_ < rate_;
    double period = 1.0 / (slower ? idleRate_ : rate_);
    // vsync already holds a full-rate frame to the display's blank
    if (vsync_ && !slower) period *= VSYNC_SLACK;
    lastPeriod_ = period;
    const double now = hooks_.now();
    if (!started_) {
        started_ = true;
        deadline_ = now;
    }
    deadline_ += period;
    if (deadline_ <= now) {
        // late (a slow frame, a stall): the next period starts now rather than catching up
        deadline_ = now;
        return;
    }
    hooks_.wait(deadline_ - now, slower);
    // input ended an idle wait early: the next frame starts its period from here
    const double after = hooks_.now();
    if (after < deadline_) deadline_ = after;
}

}  // namespace engine
