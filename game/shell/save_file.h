// game/shell/save_file.h — the save file on disk: loading it safely and replacing it
// atomically.
//
// The one place that reads and writes "savedData.dat" (DataManager and arbolada-save both go
// through it). Nothing a player saved is lost:
// - A save never leaves a half-written file: the bytes go through the storage's atomic
//   replace, so a crash or a full disk during a save keeps the previous file whole. The
//   temporaries a killed save leaves behind (".savedData.dat.tmp-XXXXXX") are removed by the
//   next Load, before it reads.
// - A file that cannot be read as a record (damaged, truncated, written by something else) is
//   moved aside as "savedData.dat.bad.N" (N counting up; at most `badFilesKept` of them, the
//   oldest removed first) and the game starts from the defaults.
// - A file that exists but cannot be read at all (an I/O error) is left alone for the whole
//   run: the game starts from the defaults and saves into "savedData.dat.while-unreadable"
//   beside it. The next start that can read the save file finds the player's record again;
//   one that still cannot read it, or finds it gone, goes on from the record saved beside it.
//   That file is never removed.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/storage.h"
#include "game/shell/player_data.h"

namespace game {

class SaveFile {
public:
    // Where damaged files are kept: the save file's name with this suffix and a number.
    static constexpr const char* BAD_SUFFIX = ".bad";
    // Where the saves of a run go while the save file cannot be read.
    static constexpr const char* WHILE_UNREADABLE_SUFFIX = ".while-unreadable";
    // Damaged files kept unless the caller says otherwise (setting save.bad_files_kept).
    static constexpr int DEFAULT_BAD_FILES_KEPT = 3;

    explicit SaveFile(std::filesystem::path path, int badFilesKept = DEFAULT_BAD_FILES_KEPT);

    // The save file.
    const std::filesystem::path& Path() const { return path_; }
    // Where Save() writes: the save file, or the file beside it after an unreadable Load.
    const std::filesystem::path& SavePath() const { return savePath_; }

    struct LoadResult {
        enum class Outcome {
            Missing,     // no file: `data` holds the defaults
            Loaded,      // `data` holds the file's record
            Damaged,     // not a record: moved aside to `keptAs`, `data` holds the defaults
            Unreadable,  // exists but could not be read: left alone, saves go beside it
        };
        Outcome outcome = Outcome::Missing;
        PlayerData data;
        // For Damaged: where the file is kept now (empty when it could not be moved).
        std::filesystem::path keptAs;
        // What was wrong or unusual, ready for the log as a warning; empty when all was well.
        std::string message;
    };

    // Removes stale temporaries, then reads the file; never fails, never crashes: see
    // LoadResult for what happened. Decides where the following saves go.
    LoadResult Load();

    // Replaces the file (see SavePath()) with `data`. On failure the old file is untouched and
    // the error says why. Reuses one buffer, so saving allocates nothing once the record's size
    // is reached.
    engine::Result<void> Save(const PlayerData& data);

private:
    void RemoveStaleTemporaries() const;
    // Moves the damaged file aside, the oldest kept ones going; where it is now.
    engine::Result<std::filesystem::path> KeepDamaged() const;

    std::filesystem::path path_;
    std::filesystem::path savePath_;
    int badFilesKept_;
    std::string buffer_;
};

}  // namespace game
