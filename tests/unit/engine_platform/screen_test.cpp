/*
 * Checks that the static screen facts take the configured values, that quality stays within its
 * levels, and that configuring again replaces what was set before.
 */
#include "engine/platform/screen.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(ScreenTest, ConfigureSetsEveryFactAndQualityIsClamped) {
    ScreenSettings s;
    s.width = 1080;
    s.height = 1920;
    s.systemMemoryMb = 1801;
    s.graphicsMemoryMb = 256;
    Screen::Configure(s);
    Screen::SetNeverSleep(true);
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::Height(), 1920);
    EXPECT_EQ(Screen::SystemMemorySize(), 1801);
    EXPECT_EQ(Screen::GraphicsMemorySize(), 256);
    EXPECT_TRUE(Screen::NeverSleep());

    Screen::SetQualityLevel(2);
    EXPECT_EQ(Screen::QualityLevel(), 2);
    EXPECT_EQ(Screen::QualityNames()[2], "Simple");
    // The levels run from 0 to 5, so 99 becomes 5 and -1 becomes 0 instead of being refused.
    Screen::SetQualityLevel(99);
    EXPECT_EQ(Screen::QualityLevel(), 5);
    Screen::SetQualityLevel(-1);
    EXPECT_EQ(Screen::QualityLevel(), 0);

    Screen::SetSize(800, 600);
    EXPECT_EQ(Screen::Width(), 800);
    // Default settings bring the width back to 720, replacing both the configured 1080 and the
    // later 800.
    Screen::Configure({});
    EXPECT_FALSE(Screen::NeverSleep()) << "a new configuration starts with the system's setting";
    EXPECT_EQ(Screen::Width(), 720);
}

}  // namespace
}  // namespace engine
