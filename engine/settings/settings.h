// engine/settings/settings.h — the installation settings every program of ours reads.
//
// Addresses and identifiers of outside services (the service URL and its CA file, the social
// network's ids and links, …) are data, not code: each has a documented default in the table
// below (pointing at the local server and the local emulations), a settings file may change
// them, and `--set KEY=VALUE` on any program's command line overrides both.
//
// The settings file holds one `key = value` per line (settings_file.h reads it, as it reads the
// server's); unknown keys are errors, so a misspelt key is reported rather than silently
// ignored.
//
// Adding a setting: add a row to the table in settings.cpp and to the table in docs/game.md.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/result.h"

namespace engine {

enum class SettingKind {
    Text,
    Seconds,  // a decimal number of seconds from `minimum` to `maximum`
    Count,    // a whole number from `minimum` to `maximum`
};

// One row of the table: the key, its default, what its value must be and what it is for.
// Every number has a range: a value outside it, one that is not finite (inf, nan) or not a
// number at all is refused with one line that names the key, the value and the range.
struct SettingInfo {
    std::string_view key;
    std::string_view defaultValue;
    SettingKind kind;
    std::string_view meaning;
    double minimum = 0;
    double maximum = 0;
};

// Every setting a program may read, with its default.
std::span<const SettingInfo> KnownSettings();

class Settings {
public:
    // Every known setting at its default.
    Settings();

    // Reads a settings file over the current values. On failure (unreadable file, one that is
    // not a regular file or larger than MAX_FILE_BYTES, a line that is not `key = value`, an
    // unknown key, a bad value) the error gives the reason, naming file and line; the values
    // are then left as they were before the call.
    Result<void> LoadFile(const std::string& path);
    // Larger than any settings file (each setting on a line of its own is a few KB).
    static constexpr std::uint64_t MAX_FILE_BYTES = 1024 * 1024;
    // Applies one `KEY=VALUE` (the text after `--set`); the error says why it is refused.
    Result<void> Set(std::string_view assignment);
    // Takes `--settings FILE` (or its other name `--config FILE`, as the server spells it) and
    // every `--set KEY=VALUE` out of `args` and applies them: the file first, then the
    // assignments in their order. The other arguments stay in order.
    Result<void> TakeFromCommandLine(std::vector<std::string>& args);

    // The value of a known setting; asking for an unknown key is a programmer's mistake.
    const std::string& Get(std::string_view key) const;
    // The value of a Seconds setting as a number.
    double GetSeconds(std::string_view key) const;
    // The value of a Count setting as a number.
    long long GetCount(std::string_view key) const;

private:
    Result<void> Assign(std::string_view key, std::string_view value);
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace engine
