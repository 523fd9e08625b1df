/*
 * Measures real time between calls, starting with 0; time above the cap is dropped, not carried
 * into later frames.
 */
#include "engine/core/clock.h"

#include <algorithm>

namespace engine {

double RealClock::NextFrameDelta() {
    const auto now = Steady::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 0.0;
    }
    const double delta = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return std::min(delta, maxDelta_);
}

}  // namespace engine
