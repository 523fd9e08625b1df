// GameOptions: the command line of the `arbolada` program.
//
//   arbolada [--headless] [--fast] [--script FILE] [--settings FILE] [--set KEY=VALUE]…
//            [--data-dir DIR] [--size WxH] [--seed N]
//
// --headless runs without a window (null devices, offscreen drawing for screenshots); --fast
// steps a fixed clock as fast as possible instead of real time; --script plays a script
// (script.h); --data-dir is the same as --set data.dir=DIR; --size is the portrait screen size
// (720x1280 by default); --seed fixes the random source. --settings and --set are taken by
// Settings::TakeFromCommandLine before these are parsed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/result.h"

namespace game {

struct GameOptions {
    static constexpr int DEFAULT_WIDTH = 720;
    static constexpr int DEFAULT_HEIGHT = 1280;

    bool headless = false;
    bool fast = false;
    std::string script;   // empty: no script, a person plays
    std::string dataDir;  // empty: from the settings
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    std::optional<std::uint32_t> seed;
    bool help = false;
};

// Parses the arguments that remain after the settings took theirs (program name excluded); the
// error names the argument that is wrong.
engine::Result<GameOptions> ParseGameOptions(const std::vector<std::string>& args);
// The command line in two lines, printed after a bad one.
const char* GameSynopsis();
// The whole help of --help: every option explained, every setting with its default.
std::string GameUsage();

// The data folder to use: `configured` when not empty, else $XDG_DATA_HOME/arbolada, else
// $HOME/.local/share/arbolada, else ./arbolada-data.
std::filesystem::path ResolveDataDir(const std::string& configured);
// The cache folder to use (pictures kept between starts, never the player's data):
// `configured` when not empty; else, when a data folder is configured, its "cache" folder (a
// test's or a second player's data folder holds all of its run); else $XDG_CACHE_HOME/arbolada,
// else $HOME/.cache/arbolada, else ./arbolada-cache.
std::filesystem::path ResolveCacheDir(const std::string& configured,
                                      const std::string& configuredDataDir);

}  // namespace game
