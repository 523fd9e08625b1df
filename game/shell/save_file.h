// game/shell/save_file.h — the save file on disk: loading it safely and replacing it
// atomically.
//
// The one place that reads and writes "savedData.dat" (DataManager and arbolada-save both go
// through it). A save never leaves a half-written file: the bytes go through the storage's
// atomic replace, so a crash or a full disk during a save keeps the previous file whole. A file
// that cannot be read as a record (damaged, truncated, written by something else) is not
// silently overwritten by the next save: it is moved aside as "savedData.dat.bad" and the game
// starts from the defaults.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/storage.h"
#include "game/shell/player_data.h"

namespace game {

class SaveFile {
public:
    // Where a damaged file is kept: the save file's name with this suffix.
    static constexpr const char* BAD_SUFFIX = ".bad";

    explicit SaveFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& Path() const { return path_; }

    struct LoadResult {
        enum class Outcome {
            Missing,     // no file: `data` holds the defaults
            Loaded,      // `data` holds the file's record
            Damaged,     // not a record: moved aside to the .bad file, `data` holds the defaults
            Unreadable,  // the file exists but could not be read; left in place, defaults
        };
        Outcome outcome = Outcome::Missing;
        PlayerData data;
        // For Damaged and Unreadable: what was wrong, ready for the log.
        std::string message;
    };

    // Reads the file; never fails, never crashes: see LoadResult for what happened.
    LoadResult Load() const;

    // Replaces the file with `data`. On failure the old file is untouched and the error says
    // why. Reuses one buffer, so saving allocates nothing once the record's size is reached.
    engine::StorageStatus Save(const PlayerData& data);

private:
    std::filesystem::path path_;
    std::string buffer_;
};

}  // namespace game
