// tests/support/headless_game.h — the real game, headless, for scene and end-to-end tests.
//
// `OpenHeadlessGame` starts the game as a new run of the program would (fixed clock, save file
// in `dataDir`, the three scenes registered, the first one loaded); `PlayScript` plays a script
// on it, as `arbolada --script` does, leaving the game running afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/app/sdl_app_host.h"

namespace test_support {

// A phone's or tablet's screen, pixels.
struct ScreenSize {
    int width, height;
};
// The screens every layout must hold on: the reference phone, smaller and larger 16:9 phones,
// tall 20:9 phones and a tablet.
inline constexpr ScreenSize SCREEN_SIZES[] = {{720, 1280},  {540, 960},   {480, 854},  {1080, 1920},
                                              {1080, 2400}, {1440, 3200}, {1200, 1920}};
// "WxH", for test names and messages.
std::string SizeName(const ScreenSize& size);
inline void PrintTo(const ScreenSize& size, std::ostream* os) {
    *os << SizeName(size);
}

// The game started afresh on a screen of `width` × `height`; nullptr (and a test failure) when
// the host cannot open.
std::unique_ptr<engine::SdlAppHost> OpenHeadlessGame(const std::filesystem::path& dataDir,
                                                     int width = 720, int height = 1280);

// Plays `script` on a running game: 0 when it ran to its end or `quit`, else non-zero. What the
// driver prints (the failed line, expected and seen) is added to `messages`.
int PlayScript(engine::SdlAppHost& host, const std::string& script, std::string& messages);

}  // namespace test_support
