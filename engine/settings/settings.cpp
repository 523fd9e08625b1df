/*
 * Holds the table of settings and checks each new value against its row before storing it. The
 * constructor copies the defaults into a map, and later changes from a file, a single assignment
 * or the command line all pass through Assign. Values stay text in the map, so the number getters
 * parse them again on each call with the parser that Assign used to check them. Loading a file and
 * taking the command line both work on a copy of the settings that replaces the original at the
 * end, so a failure halfway changes nothing.
 */
#include "engine/settings/settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/base/assert.h"
#include "engine/base/charconv.h"
#include "engine/settings/settings_file.h"

namespace engine {
namespace {

// The constructor stores these defaults unchecked, so a numeric default must itself parse and lie
// inside its row's range. Text rows leave both bounds at 0 because Assign does not look at them
// for that kind.
constexpr SettingInfo SETTINGS[] = {
    {"service.url", "https://localhost:8443/VIVERERIDADIREDIVE/Services/", SettingKind::Text,
     "base URL of the game's backend service, ending with a slash"},
    {"service.ca", "", SettingKind::Text,
     "PEM file of a certificate authority trusted besides the system's (the local server's "
     "self-signed certificate); empty for none"},
    {"service.timeout", "30", SettingKind::Seconds,
     "seconds a service request may take before it fails", 0.01, 3600},
    {"render.driver", "auto", SettingKind::Text,
     "how the window draws: auto (accelerated on a real GPU, software where GL would rasterise "
     "on the CPU), software (SDL's own renderer, no GL driver loaded: far less memory where GL "
     "is a software rasteriser) or accelerated (SDL's GL renderer whatever GL is)"},
    {"render.idle_fps", "30", SettingKind::Count,
     "frames a second while nothing on the screen changes (at most the display's rate); input "
     "is still answered at once",
     1, 240},
    {"leaderboard.users_keep", "60", SettingKind::Seconds,
     "seconds the friends tab keeps the service's list of all users between visits before it "
     "asks again (sooner after the player's own score changed); 0 asks on every visit",
     0, 3600},
    {"log.level", "info", SettingKind::Text,
     "the lowest level of the lines the game prints: info (what a player or developer needs), "
     "detail (every step of the start-up too), warning or error"},
    {"packages.dir", "variants", SettingKind::Text,
     "folder of the game's content packages, as the start-up screen logs it"},
    {"data.dir", "", SettingKind::Text,
     "folder of the save file; empty for $XDG_DATA_HOME/arbolada (~/.local/share/arbolada)"},
    {"cache.dir", "", SettingKind::Text,
     "folder of the pictures kept between starts; empty for the data folder's cache/ when "
     "data.dir is set, else $XDG_CACHE_HOME/arbolada (~/.cache/arbolada)"},
    {"save.bad_files_kept", "3", SettingKind::Count,
     "damaged save files kept beside the save (savedData.dat.bad.N), the oldest removed first", 1,
     100},
    {"store.package_id", "com.arbolada.juego", SettingKind::Text,
     "the game's package id in the application store; the rate prompt opens its page"},
    {"social.app_id", "1500000000000001", SettingKind::Text,
     "the game's application id on the social network"},
    {"social.graph_url", "http://127.0.0.1:8444/", SettingKind::Text,
     "base address of the social network's Graph requests, ending with a slash"},
    {"social.dialog_url", "http://127.0.0.1:8444/dialog/oauth", SettingKind::Text,
     "the social network's login dialog, opened in the system browser"},
    {"social.token_url", "http://127.0.0.1:8444/oauth/access_token", SettingKind::Text,
     "where the login's code is exchanged for an access token"},
    {"social.feed_url", "http://127.0.0.1:8444/dialog/feed", SettingKind::Text,
     "the social network's feed-share dialog, opened in the system browser"},
    {"social.dialog_timeout", "120", SettingKind::Seconds,
     "seconds a login or share page may stay unanswered before it counts as cancelled", 0.01,
     86400},
    {"social.landing_page", "http://127.0.0.1:8444/landing", SettingKind::Text,
     "the sponsor's page about the game, linked by the feed share"},
    {"social.share_picture", "http://127.0.0.1:8444/share.png", SettingKind::Text,
     "the picture shown with the feed share"},
    {"social.game_link", "http://127.0.0.1:8444/juego", SettingKind::Text,
     "short link to the game's page, in the share texts"},
    {"social.store_link", "http://127.0.0.1:8444/tienda", SettingKind::Text,
     "short link to the game's store page, in the share texts"},
    {"twitter.url", "https://twitter.com/intent/tweet", SettingKind::Text,
     "the tweet intent's full address (path /intent/tweet), opened in the system browser"},
};

// Returns a pointer into the static table, which stays valid for the whole run, or null for a key
// with no row.
const SettingInfo* Find(std::string_view key) {
    for (const SettingInfo& info : SETTINGS) {
        if (info.key == key) return &info;
    }
    return nullptr;
}

// The number a Seconds or Count setting holds, when `text` is one inside the row's range.
// from_chars also reads "inf", "infinity" and "nan": the range check refuses them, since no
// comparison with a non-finite bound passes.
std::optional<double> ParseNumber(const SettingInfo& info, std::string_view text) {
    double value = 0;
    const char* last = text.data() + text.size();
    std::from_chars_result read{};
    // Whole numbers go through the integer reader, which stops at a decimal point: "2.5" reads 2
    // and leaves ".5", so the end check below refuses it.
    if (info.kind == SettingKind::Count) {
        long long whole = 0;
        const auto r = std::from_chars(text.data(), last, whole);
        read = {r.ptr, r.ec};
        value = static_cast<double>(whole);
    } else {
        read = engine::FromChars(text.data(), last, value);
    }
    // The reader must have used up the whole text; "30s" yields 30 but stops at the "s" and is
    // refused.
    if (text.empty() || read.ec != std::errc() || read.ptr != last) return std::nullopt;
    if (!std::isfinite(value) || !(value >= info.minimum && value <= info.maximum)) {
        return std::nullopt;
    }
    return value;
}

// %g drops trailing zeros, so 3600 prints as "3600" and 0.01 as "0.01", but it keeps six
// significant digits: a bound of 1000000 would read "1e+06" in the message.
std::string FormatBound(double bound) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", bound);
    return text;
}

}  // namespace

std::span<const SettingInfo> KnownSettings() {
    return SETTINGS;
}

// After this loop the map has an entry for every row, which Assign relies on when it writes
// without checking its lookup.
Settings::Settings() {
    for (const SettingInfo& info : SETTINGS)
        values_.emplace(info.key, info.defaultValue);
}

// Both checks come before the write, so a refused value leaves the old one in place. A Text
// setting takes any value, the empty one included, while an empty number is refused.
Result<void> Settings::Assign(std::string_view key, std::string_view value) {
    const SettingInfo* info = Find(key);
    if (!info) return Failure("unknown setting '" + std::string(key) + "'");
    if (info->kind != SettingKind::Text && !ParseNumber(*info, value)) {
        return Failure(
            "setting '" + std::string(key) + "' is '" + std::string(value) + "', not " +
            (info->kind == SettingKind::Seconds ? "a number of seconds" : "a whole number") +
            " from " + FormatBound(info->minimum) + " to " + FormatBound(info->maximum));
    }
    // The lookup cannot miss: Find has matched a table row, and the constructor made an entry for
    // each of them.
    values_.find(key)->second = std::string(value);
    return {};
}

Result<void> Settings::LoadFile(const std::string& path) {
    const std::vector<SettingsLine> lines = ENGINE_TRY(ReadSettingsFile(path, MAX_FILE_BYTES));
    // Lines are applied to a copy, so a bad fifth line also discards the four good ones before it.
    // When a key appears twice, the later line wins.
    Settings updated = *this;
    for (const SettingsLine& line : lines) {
        if (auto assigned = updated.Assign(line.key, line.value); !assigned)
            return Failure(SettingsLinePlace(path, line) + assigned.error);
    }
    *this = std::move(updated);
    return {};
}

// Splits at the first '=', so a value may contain more of them, as a URL with a query does.
// Nothing is trimmed here, unlike in a settings file: "log.level = info" looks up the key
// "log.level " with its trailing blank and fails. "data.dir=" is valid and sets an empty value.
Result<void> Settings::Set(std::string_view assignment) {
    const auto equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        return Failure("--set needs KEY=VALUE, not '" + std::string(assignment) + "'");
    }
    return Assign(assignment.substr(0, equals), assignment.substr(equals + 1));
}

// First sorts the arguments into a file, assignments and the rest, then applies them, so a --set
// wins over the file even when it stands before it.
Result<void> Settings::TakeFromCommandLine(std::vector<std::string>& args) {
    std::optional<std::string> file;
    std::vector<std::string> assignments;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--settings" || arg == "--config" || arg == "--set") {
            if (i + 1 == args.size()) return Failure(arg + " needs a value");
            if (arg == "--set") {
                // The increment steps over the value, so it is neither read as an option nor kept
                // in the remaining arguments, even if it starts with "--".
                assignments.push_back(args[++i]);
            } else {
                // Only one file is loaded: a later --settings or --config replaces the path given
                // earlier.
                file = args[++i];
            }
        } else if (arg.starts_with("--settings=")) {
            file = arg.substr(std::string_view("--settings=").size());
        } else if (arg.starts_with("--config=")) {
            file = arg.substr(std::string_view("--config=").size());
        } else if (arg.starts_with("--set=")) {
            assignments.push_back(arg.substr(std::string_view("--set=").size()));
        } else {
            rest.push_back(arg);
        }
    }
    Settings updated = *this;
    if (file) {
        ENGINE_TRY(updated.LoadFile(*file));
    }
    for (const std::string& assignment : assignments) {
        ENGINE_TRY(updated.Set(assignment));
    }
    *this = std::move(updated);
    // Replaced only once everything has been applied; after a failure the caller still has its
    // full argument list.
    args = std::move(rest);
    return {};
}

// The reference points into the map: a later Set can change the text behind it, and a successful
// LoadFile or TakeFromCommandLine replaces the map, so copy the string to keep it.
const std::string& Settings::Get(std::string_view key) const {
    const auto found = values_.find(key);
    ENGINE_ASSERT(found != values_.end(), "unknown setting: add it to the table in settings.cpp");
    return found->second;
}

double Settings::GetSeconds(std::string_view key) const {
    const SettingInfo* info = Find(key);
    ENGINE_ASSERT(info && info->kind == SettingKind::Seconds,
                  "GetSeconds on a setting that is not of kind Seconds");
    (void)info;
    // Assign lets no unreadable number in, so the fallback to the minimum matters only for a table
    // default that breaks its own row's range.
    return ParseNumber(*info, Get(key)).value_or(info->minimum);
}

long long Settings::GetCount(std::string_view key) const {
    const SettingInfo* info = Find(key);
    ENGINE_ASSERT(info && info->kind == SettingKind::Count,
                  "GetCount on a setting that is not of kind Count");
    // The number passes through a double, which is exact for whole numbers up to 2^53, far above
    // the bounds of the Count rows.
    return static_cast<long long>(ParseNumber(*info, Get(key)).value_or(info->minimum));
}

}  // namespace engine
