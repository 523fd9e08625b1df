// engine/settings/settings_file.h — reading a settings file: the one reader of the game's, the
// tools' and the server's settings files.
//
// A settings file holds one `key = value` per line; blank lines and lines starting with '#'
// are skipped, blanks around key and value are dropped, the value is the rest of the line, and
// an editor's UTF-8 byte order mark before the first key is no part of it. The file must be a
// regular file of at most `maxBytes` (a FIFO or a device named by mistake never holds a program
// at its start). What the keys mean is the caller's: each program checks them against its own
// table of settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/result.h"

namespace engine {

struct SettingsLine {
    std::string key;
    std::string value;
    int number = 0;  // the line's number in the file, from 1
};

// Larger than any settings file of ours (each setting on a line of its own is a few KB).
inline constexpr std::uint64_t MAX_SETTINGS_FILE_BYTES = 1024 * 1024;

// The `key = value` lines of the file at `path`, in order. Fails with "cannot read the settings
// file: …" or, for a line that is not `key = value`, "PATH:N: expected 'key = value'".
Result<std::vector<SettingsLine>> ReadSettingsFile(
    const std::string& path, std::uint64_t maxBytes = MAX_SETTINGS_FILE_BYTES);

// "PATH:N: ", the start of an error about one line of a settings file.
std::string SettingsLinePlace(const std::string& path, const SettingsLine& line);

}  // namespace engine
