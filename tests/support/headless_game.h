// tests/support/headless_game.h — the real game, headless, for scene and end-to-end tests.
//
// `OpenHeadlessGame` starts the game as a new run of the program would (fixed clock, save file
// in `dataDir`, the three scenes registered, the first one loaded); `PlayScript` plays a script
// on it, as `arbolada --script` does, leaving the game running afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/app/sdl/sdl_app_host.h"

namespace test_support {

// A phone's or tablet's screen, pixels.
struct ScreenSize {
    int width, height;
};
// The screens every layout must hold on: the reference phone, smaller and larger 16:9 phones,
// tall 20:9 phones and a tablet.
inline constexpr ScreenSize SCREEN_SIZES[] = {{720, 1280},  {540, 960},   {480, 854},  {1080, 1920},
                                              {1080, 2400}, {1440, 3200}, {1200, 1920}};
// Windows wider than tall: a tall phone turned and a desktop window. The game shows its portrait
// screen in the middle of them (engine/platform/screen.h).
inline constexpr ScreenSize LANDSCAPE_SIZES[] = {{2400, 1080}, {1280, 720}};
// "WxH", for test names and messages.
std::string SizeName(const ScreenSize& size);
inline void PrintTo(const ScreenSize& size, std::ostream* os) {
    *os << SizeName(size);
}
// The parameter's name of a suite instantiated over screen sizes ("1080x2400").
inline std::string SizeParamName(const testing::TestParamInfo<ScreenSize>& info) {
    return SizeName(info.param);
}

// The smallest size a player reads a text at on a portrait phone, pixels.
inline constexpr int MIN_TEXT_PIXELS = 14;
// `script` with a check of the texts' sizes (check-text-size MIN_TEXT_PIXELS) after each of its
// check-layout lines, on a portrait screen; a landscape window (a desktop one may be small) is
// left as it is.
std::string WithTextSizeChecks(const std::string& script, const ScreenSize& size);

// The game started afresh on a screen of `width` × `height`; nullptr (and a test failure) when
// the host cannot open.
std::unique_ptr<engine::SdlAppHost> OpenHeadlessGame(const std::filesystem::path& dataDir,
                                                     int width = 720, int height = 1280);

// Plays `script` on a running game: 0 when it ran to its end or `quit`, else non-zero. What the
// driver prints (the failed line, expected and seen) is added to `messages`.
int PlayScript(engine::SdlAppHost& host, const std::string& script, std::string& messages);

// A suite over screen sizes: each test gets the game started afresh on its screen, in a data
// folder of its own (removed afterwards).
class GameAtScreenSize : public testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plays `script`; a failed line (a layout problem among them) fails the test with the
    // driver's text.
    void Play(const std::string& script);

    std::filesystem::path dataDir;
    std::unique_ptr<engine::SdlAppHost> host;
};

}  // namespace test_support
