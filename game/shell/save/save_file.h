// game/shell/save/save_file.h — the save file on disk: loading it safely and replacing it
// atomically.
//
// The one place that reads and writes "savedData.dat" (DataManager and arbolada-save both go
// through it). Nothing a player saved is lost:
// - A save never leaves a half-written file: the bytes go through the storage's atomic
//   replace, so a crash or a full disk during a save keeps the previous file whole. The
//   temporaries a killed save leaves behind (".savedData.dat.tmp-XXXXXX") are removed by the
//   next Load, before it reads (one copy of the game per data folder: see DataFolderLock).
// - Only a regular file of at most MAX_SAVE_BYTES is read: a larger one is not a save (no save
//   is ever written larger) and counts as damaged, before any of it is read.
// - A file that cannot be read as a record (damaged, truncated, too large, written by
//   something else) is moved aside as "savedData.dat.bad.N" (N counting up past every name
//   taken, whatever stands there; at most `badFilesKept` of them, the oldest removed first) and
//   the game starts from the defaults. One that cannot be moved aside is never written over:
//   the run saves beside it, as for an unreadable one.
// - A file that exists but cannot be read at all (an I/O error, a FIFO or a device standing
//   there) is left alone for the whole run: the game starts from the defaults and saves into
//   "savedData.dat.while-unreadable" beside it. A start that still cannot read the save file
//   goes on from that side record; one that finds the save file gone takes it as the save.
//   Once the save file reads again, what the side record holds that the save does not (a
//   higher best score, more games played, a rating given, a log-in) is merged into it, and the
//   side record is removed once the merged record is saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/storage/storage.h"
#include "game/shell/save/player_data.h"

namespace game {

class SaveFile {
public:
    // Where damaged files are kept: the save file's name with this suffix and a number.
    static constexpr const char* BAD_SUFFIX = ".bad";
    // Where the saves of a run go while the save file cannot be read.
    static constexpr const char* WHILE_UNREADABLE_SUFFIX = ".while-unreadable";
    // Damaged files kept unless the caller says otherwise (setting save.bad_files_kept).
    static constexpr int DEFAULT_BAD_FILES_KEPT = 3;
    // The largest save file there can be: a record's texts are a player's names, e-mail and
    // ids, far below this. A larger file is damage, and Save() refuses to write one.
    static constexpr std::uint64_t MAX_SAVE_BYTES = 1024 * 1024;

    explicit SaveFile(std::filesystem::path path, int badFilesKept = DEFAULT_BAD_FILES_KEPT);

    // The save file.
    const std::filesystem::path& Path() const { return path_; }
    // Where Save() writes: the save file, or the file beside it after an unreadable Load.
    const std::filesystem::path& SavePath() const { return savePath_; }

    struct LoadResult {
        enum class Outcome {
            Missing,     // no file: `data` holds the defaults
            Loaded,      // `data` holds the file's record
            Damaged,     // not a record: moved aside to `keptAs` (or, when it could not be
                         // moved, left alone with the saves going beside it); `data` holds the
                         // defaults or the side record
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
    // the error says why (a NoRoom() error for a full disk). Reuses one buffer, so saving
    // allocates nothing once the record's size is reached. The first save into the save file
    // after a merge removes the side record.
    engine::Result<void> Save(const PlayerData& data);

    // What a side record holds that the save does not, merged into the save's record.
    static PlayerData Merge(PlayerData save, const PlayerData& side);

private:
    void RemoveStaleTemporaries() const;
    // Moves the damaged `file` aside as `file`.bad.N, the oldest kept ones going; where it is
    // now.
    engine::Result<std::filesystem::path> KeepDamaged(const std::filesystem::path& file) const;
    // The side record, when there is a good one; a damaged one is moved aside (`message`
    // tells).
    std::optional<PlayerData> ReadSideRecord(std::string& message) const;

    std::filesystem::path path_;
    std::filesystem::path sidePath_;
    std::filesystem::path savePath_;
    int badFilesKept_;
    std::string buffer_;
    // A merged side record is removed by the first save that reaches the save file.
    bool retireSide_ = false;
};

}  // namespace game
