// The frame pacing's decisions on an injected clock: the display's rate held whatever a frame
// costs, a late frame starting the next period at once, the idle rate and its wait ended by
// input, the vsync safety margin, and no waiting at all on the fast clock.
#include "engine/app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// A clock that only moves when told to (frame work) or when the pacer waits.
struct FakeTime {
    double now = 100.0;
    std::vector<double> waits;
    std::vector<bool> wakeOnInput;
    double inputAfter = -1;  // an idle wait ends this long after it began (-1: never)
    FramePacer Pacer() {
        return FramePacer(FramePacer::Hooks{[this] { return now; },
                                            [this](double seconds, bool wake) {
                                                waits.push_back(seconds);
                                                wakeOnInput.push_back(wake);
                                                if (wake && inputAfter >= 0 && inputAfter < seconds)
                                                    now += inputAfter;
                                                else
                                                    now += seconds;
                                            }});
    }
};

TEST(FramePacer, HoldsTheRateWhateverAFrameCostsAndALateFrameDoesNotCatchUp) {
    FakeTime t;
    FramePacer pacer = t.Pacer();
    pacer.SetRate(50);  // 20 ms a frame
    const double start = t.now;
    for (double work : {0.005, 0.012, 0.0, 0.019}) {
        t.now += work;
        pacer.EndFrame(false);
    }
    // the periods count from the end of the first frame's work
    EXPECT_NEAR(t.now - start, 0.005 + 4 * 0.020, 1e-9) << "four frames take four periods";
    ASSERT_EQ(t.waits.size(), 4u);
    EXPECT_NEAR(t.waits[1], 0.008, 1e-9);

    // a 50 ms stall: no wait after it, and the frame after waits a whole period again
    t.waits.clear();
    t.now += 0.050;
    pacer.EndFrame(false);
    EXPECT_TRUE(t.waits.empty());
    t.now += 0.002;
    pacer.EndFrame(false);
    ASSERT_EQ(t.waits.size(), 1u);
    EXPECT_NEAR(t.waits[0], 0.018, 1e-9);
    EXPECT_FALSE(t.wakeOnInput[0]) << "a full-rate wait is not cut short by input";
}

TEST(FramePacer, IdleScreensWaitLongerUntilInputAndVsyncKeepsAMargin) {
    FakeTime t;
    FramePacer pacer = t.Pacer();
    pacer.SetRate(60);
    pacer.SetIdleRate(10);
    pacer.EndFrame(true);
    pacer.EndFrame(true);
    ASSERT_EQ(t.waits.size(), 2u);
    EXPECT_NEAR(t.waits[1], 0.1, 1e-9);
    EXPECT_TRUE(t.wakeOnInput[1]);

    // input 30 ms into an idle wait: the next frame's period starts from there
    t.waits.clear();
    t.inputAfter = 0.030;
    pacer.EndFrame(true);
    const double woken = t.now;
    t.inputAfter = -1;
    pacer.EndFrame(false);
    EXPECT_NEAR(t.now - woken, 1.0 / 60, 1e-9);

    // an idle rate above the display's is no slower; vsync lets a frame end a little early
    pacer.SetIdleRate(120);
    pacer.SetVsync(true);
    t.waits.clear();
    pacer.EndFrame(true);
    EXPECT_NEAR(pacer.LastPeriod(), FramePacer::VSYNC_SLACK / 60, 1e-9);
    EXPECT_FALSE(t.wakeOnInput.back());
}

TEST(FramePacer, TheFastClockNeverWaits) {
    FakeTime t;
    FramePacer pacer = t.Pacer();
    pacer.SetRate(0);
    pacer.SetIdleRate(10);
    for (int i = 0; i < 5; ++i)
        pacer.EndFrame(i % 2 == 0);
    EXPECT_TRUE(t.waits.empty());
    EXPECT_EQ(pacer.LastPeriod(), 0.0);
}

}  // namespace
}  // namespace engine
