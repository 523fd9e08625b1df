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

// A portrait game in a window wider than tall gets a centred stage of its shape, the window's
// full height; a portrait window, or a game that asks for none, gets the whole window.
TEST(ScreenTest, AWindowWiderThanTallHoldsACentredPortraitStage) {
    struct Case {
        int width, height;
        float aspect;
        int stageX, stageWidth;
    };
    const Case cases[] = {
        {2400, 1080, 9.0f / 16, 896, 608}, {1280, 720, 9.0f / 16, 437, 405},
        {1080, 2400, 9.0f / 16, 0, 1080},  {2400, 1080, 0.0f, 0, 2400},
        {1000, 999, 9.0f / 16, 219, 562},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ScreenSettings s;
        s.width = c.width;
        s.height = c.height;
        s.landscapeStageAspect = c.aspect;
        Screen::Configure(s);
        EXPECT_EQ(Screen::StageX(), c.stageX);
        EXPECT_EQ(Screen::StageY(), 0);
        EXPECT_EQ(Screen::Width(), c.stageWidth);
        EXPECT_EQ(Screen::Height(), c.height);
        EXPECT_EQ(Screen::WindowWidth(), c.width);
        EXPECT_EQ(Screen::WindowHeight(), c.height);
    }
    // a window turned back to portrait gives the stage the whole window again
    Screen::SetSize(1080, 2400);
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::StageX(), 0);
    Screen::SetSize(2400, 1080);
    EXPECT_EQ(Screen::Width(), 608);
    Screen::Configure({});
}

}  // namespace
}  // namespace engine
