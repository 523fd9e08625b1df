/*
 * Turns the argument list into a GameOptions, builds the help text and picks the data and cache
 * folders. ParseGameOptions walks the list once from left to right and returns at the first bad
 * argument, so a caller gets either a complete set of options or one error. A repeated option
 * keeps its last value, and the help flag does not stop the walk: a bad argument after it still
 * fails. The two folder functions only compute a path from their arguments and the environment;
 * they create nothing.
 */
#include "game/app/game_options.h"

#include <charconv>
#include <cstdlib>

#include "engine/settings/settings.h"

namespace game {

using engine::Failure;
using engine::KnownSettings;
using engine::Result;
using engine::SettingInfo;
using engine::SettingKind;

namespace {

// True only when the whole string is one decimal number from min to max. from_chars skips no
// spaces and takes no plus sign, so "+720", " 720", "720px" and the empty string all fail. *out
// may already hold an out-of-range number when the result is false, so read it only after true.
bool ParseInt(const std::string& s, long long min, long long max, long long* out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size() && *out >= min && *out <= max;
}

}  // namespace

const char* GameSynopsis() {
    return "usage: arbolada [--headless] [--fast] [--script FILE] [--settings FILE]\n"
           "                [--set KEY=VALUE]... [--data-dir DIR] [--size WxH] [--seed N]\n";
}

// Begins with the synopsis, so the short and the long help cannot disagree on the usage lines. The
// options are written by hand here, while the settings come from KnownSettings and need no edit
// when one is added.
std::string GameUsage() {
    std::string usage = GameSynopsis();
    usage +=
        "\nThe game: a portrait window (the mouse is the finger, Escape the back key, the arrow\n"
        "keys tilt the device).\n"
        "  --headless       no window and no sound; screenshots are drawn offscreen\n"
        "  --fast           a fixed clock stepped as fast as the machine goes, not real time\n"
        "  --script FILE    plays a script of the script driver (docs/script-language.md): exit\n"
        "                   0 when it ran to its end, 1 at the first failed line, 2 when it does\n"
        "                   not parse\n"
        "  --settings FILE  reads settings from FILE (key = value lines, # comments)\n"
        "  --set KEY=VALUE  one setting, over the file's; repeatable\n"
        "  --data-dir DIR   the folder of the save file (the same as --set data.dir=DIR)\n"
        "  --size WxH       the screen size in pixels (720x1280)\n"
        "  --seed N         fixes the random source, so two runs play alike\n"
        "  --help           prints this and exits\n"
        "\nSettings and their defaults (docs/game.md explains each):\n";
    for (const SettingInfo& info : KnownSettings()) {
        // An empty default ends the line at the equals sign, with no trailing space.
        usage += "  " + std::string(info.key) + " =" +
                 (info.defaultValue.empty() ? "" : " " + std::string(info.defaultValue)) + "\n";
    }
    return usage;
}

Result<GameOptions> ParseGameOptions(const std::vector<std::string>& args) {
    GameOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string missing;
        // Steps i onto the value, so the loop's own ++i then moves past it. The next argument is
        // taken whatever it looks like: "--script --fast" names a script file "--fast". At the end
        // of the list it returns null and leaves the error text in missing.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                missing = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--script") {
            const std::string* v = value("a script file");
            if (!v) return Failure(missing);
            o.script = *v;
        } else if (a == "--data-dir") {
            const std::string* v = value("a folder");
            if (!v) return Failure(missing);
            o.dataDir = *v;
        } else if (a == "--size") {
            const std::string* v = value("WxH");
            if (!v) return Failure(missing);
            // Splits at the first x: "720x1280" gives "720" and "1280". In "720x1280x2" the second
            // part is "1280x2", which ParseInt refuses for its tail.
            auto x = v->find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v->substr(0, x), 64, 8192, &w) ||
                !ParseInt(v->substr(x + 1), 64, 8192, &h)) {
                return Failure("--size needs WxH with each side from 64 to 8192, not '" + *v + "'");
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--seed") {
            const std::string* v = value("a number");
            if (!v) return Failure(missing);
            long long n = 0;
            // The upper bound is the largest 32-bit unsigned value, so the cast below loses
            // nothing. Seed 0 is a real seed, distinct from the empty optional of a run without
            // one.
            if (!ParseInt(*v, 0, 4294967295LL, &n)) {
                return Failure("--seed needs a whole number from 0 to 4294967295, not '" + *v +
                               "'");
            }
            o.seed = static_cast<std::uint32_t>(n);
        } else {
            return Failure("unknown argument '" + a + "'");
        }
    }
    return o;
}

std::filesystem::path ResolveDataDir(const std::string& configured) {
    if (!configured.empty()) return configured;
    // A variable that is set but empty counts as unset; otherwise the path would become relative
    // to the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "arbolada";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/share/arbolada";
    return "arbolada-data";
}

std::filesystem::path ResolveCacheDir(const std::string& configured,
                                      const std::string& configuredDataDir) {
    if (!configured.empty()) return configured;
    // Looks at the configured data folder, not at the result of ResolveDataDir: that one is never
    // empty, so the choices below would never be reached.
    if (!configuredDataDir.empty()) return std::filesystem::path(configuredDataDir) / "cache";
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "arbolada";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache/arbolada";
    return "arbolada-cache";
}

}  // namespace game
