#include "game/shell/save/save_file.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace game {
namespace {

// The number N of a name "<file>.bad.N"; the unnumbered "<file>.bad" of earlier versions counts
// as 0, the oldest. Nothing for any other name.
std::optional<unsigned long> BadNumber(std::string_view name, std::string_view badPrefix) {
    if (!name.starts_with(badPrefix)) return std::nullopt;
    name.remove_prefix(badPrefix.size());
    if (name.empty()) return 0;
    if (name.front() != '.' || name.size() == 1) return std::nullopt;
    name.remove_prefix(1);
    unsigned long n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (error != std::errc() || end != name.data() + name.size() || name.front() == '+') {
        return std::nullopt;
    }
    return n;
}

// True for ".<save>.tmp-XXXXXX", the name the storage's atomic replace gives its temporary
// file (mkstemp's six letters and digits).
bool IsOwnTemporary(std::string_view name, std::string_view tempPrefix) {
    if (!name.starts_with(tempPrefix) || name.size() != tempPrefix.size() + 6) return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(tempPrefix.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

// A file read as a record: what stood there, and the record or why it is none.
struct ReadRecord {
    engine::FileTrouble trouble = engine::FileTrouble::NONE;
    engine::Result<PlayerData> record;
};

ReadRecord ReadRecordAt(const std::filesystem::path& path) {
    ReadRecord read;
    engine::Result<std::string> bytes =
        engine::Storage::ReadAll(path, SaveFile::MAX_SAVE_BYTES, &read.trouble);
    read.record =
        bytes ? DecodePlayerData(bytes.value) : engine::Result<PlayerData>(bytes.AsError());
    return read;
}

// Damage is what no later read can mend: bytes that are not a record, or far too many of them.
bool IsDamage(const ReadRecord& read) {
    return read.trouble == engine::FileTrouble::NONE ||
           read.trouble == engine::FileTrouble::TOO_LARGE;
}

}  // namespace

SaveFile::SaveFile(std::filesystem::path path, int badFilesKept)
    : path_(std::move(path)), savePath_(path_), badFilesKept_(std::max(1, badFilesKept)) {
    sidePath_ = path_;
    sidePath_ += WHILE_UNREADABLE_SUFFIX;
}

void SaveFile::RemoveStaleTemporaries() const {
    const std::string prefix = "." + path_.filename().string() + ".tmp-";
    engine::Result<std::vector<std::string>> names =
        engine::Storage::ListFiles(path_.parent_path());
    for (const std::string& name : names.value) {
        if (IsOwnTemporary(name, prefix)) (void)engine::Storage::Remove(path_.parent_path() / name);
    }
}

engine::Result<std::filesystem::path> SaveFile::KeepDamaged(
    const std::filesystem::path& file) const {
    const std::filesystem::path dir = file.parent_path();
    const std::string badPrefix = file.filename().string() + BAD_SUFFIX;
    // Every name counts, whatever stands there: a folder called ".bad.4" takes the number too.
    engine::Result<std::vector<std::string>> names = engine::Storage::ListNames(dir);
    std::vector<std::pair<unsigned long, std::string>> kept;
    for (const std::string& name : names.value) {
        if (auto n = BadNumber(name, badPrefix)) kept.emplace_back(*n, name);
    }
    std::sort(kept.begin(), kept.end());
    unsigned long next = kept.empty() ? 1 : kept.back().first;
    if (!kept.empty()) {
        if (next == std::numeric_limits<unsigned long>::max())
            return engine::Failure("no number is left after " + kept.back().second);
        ++next;
    }
    // A name the listing missed (it may have failed part-way) is still never replaced: the
    // move skips to the next number instead.
    std::filesystem::path bad;
    for (int tries = 0;; ++tries) {
        bad = file;
        bad += std::string(BAD_SUFFIX) + "." + std::to_string(next);
        if (ENGINE_TRY(engine::Storage::RenameUnlessTaken(file, bad)) ==
            engine::Storage::Renamed::DONE)
            break;
        if (tries == 100 || next == std::numeric_limits<unsigned long>::max())
            return engine::Failure("every name up to " + bad.string() + " is taken");
        ++next;
    }
    // The oldest go first, so that at most badFilesKept_ remain with the one just kept; only
    // after a whole listing, and only files (a folder of that name is someone else's).
    if (names.Ok()) {
        std::vector<std::filesystem::path> files;
        for (const auto& [number, name] : kept)
            if (engine::Storage::Exists(dir / name)) files.push_back(dir / name);
        const std::size_t keep = static_cast<std::size_t>(badFilesKept_);
        for (std::size_t k = 0; k + keep < files.size() + 1; ++k)
            (void)engine::Storage::Remove(files[k]);
    }
    return bad;
}

std::optional<PlayerData> SaveFile::ReadSideRecord(std::string& message) const {
    ReadRecord side = ReadRecordAt(sidePath_);
    if (side.trouble == engine::FileTrouble::MISSING) return std::nullopt;
    if (side.record.Ok()) return std::move(side.record.value);
    message += " The record saved beside it (" + sidePath_.string() + ") ";
    if (!IsDamage(side)) {
        message += "could not be read (" + side.record.error + ").";
        return std::nullopt;
    }
    message += "is damaged (" + side.record.error + "); ";
    if (engine::Result<std::filesystem::path> kept = KeepDamaged(sidePath_); kept) {
        message += "kept it as " + kept.value.string() + ".";
    } else {
        message += "could not keep it aside (" + kept.error + ").";
    }
    return std::nullopt;
}

PlayerData SaveFile::Merge(PlayerData save, const PlayerData& side) {
    // Everything in the side record happened after the save file's last write (it was written
    // only while that file could not be), but it may have started from the defaults: counters
    // keep the higher value, flags that only ever turn on stay on.
    save.bestScore = std::max(save.bestScore, side.bestScore);
    if (side.gamesPlayed > 0) save.actualScore = side.actualScore;  // the latest game's points
    save.gamesPlayed = std::max(save.gamesPlayed, side.gamesPlayed);
    save.seemsToHaveRated = save.seemsToHaveRated || side.seemsToHaveRated;
    save.termsAccepted = save.termsAccepted || side.termsAccepted;
    if (!save.idUserLogueado) save.idUserLogueado = side.idUserLogueado;
    if (!save.bdUser) {
        save.bdUser = side.bdUser;
    } else if (side.bdUser && side.bdUser->userId == save.bdUser->userId) {
        save.bdUser->userPuntaje = std::max(save.bdUser->userPuntaje, side.bdUser->userPuntaje);
    }
    return save;
}

SaveFile::LoadResult SaveFile::Load() {
    using Outcome = LoadResult::Outcome;
    LoadResult result;
    savePath_ = path_;
    retireSide_ = false;
    RemoveStaleTemporaries();

    ReadRecord save = ReadRecordAt(path_);
    if (save.record.Ok()) {
        result.outcome = Outcome::Loaded;
        result.data = std::move(save.record.value);
        std::string sideMessage;
        if (std::optional<PlayerData> side = ReadSideRecord(sideMessage)) {
            // Readable again: what was saved beside it joins the record, which is saved at
            // once so that the side record can go.
            const PlayerData merged = Merge(result.data, *side);
            retireSide_ = true;
            result.message = "The save file " + path_.string() +
                             " can be read again; merged into it the record saved in " +
                             sidePath_.string() + " while it could not be read";
            result.data = merged;
            if (engine::Result<void> saved = Save(merged); !saved) {
                result.message += "; it stays there until a save succeeds (" + saved.error + ").";
            } else {
                result.message += ", and removed that file.";
            }
        }
        result.message += sideMessage;
        return result;
    }

    if (save.trouble == engine::FileTrouble::MISSING || IsDamage(save)) {
        bool leftInPlace = false;
        if (save.trouble != engine::FileTrouble::MISSING) {
            result.outcome = Outcome::Damaged;
            result.message =
                "The save file " + path_.string() + " is damaged (" + save.record.error + "); ";
            if (engine::Result<std::filesystem::path> kept = KeepDamaged(path_); kept) {
                result.keptAs = std::move(kept.value);
                result.message += "kept it as " + result.keptAs.string() + ".";
            } else {
                // Never written over: the player may yet want it back.
                leftInPlace = true;
                savePath_ = sidePath_;
                result.message += "could not keep it aside (" + kept.error +
                                  "), so it is left as it is and this run saves to " +
                                  sidePath_.string() + ".";
            }
        }
        std::string sideMessage;
        if (std::optional<PlayerData> side = ReadSideRecord(sideMessage)) {
            result.data = std::move(*side);
            if (leftInPlace) {
                result.message += " Going on from the record saved there.";
            } else {
                // Gone since a run saved beside it: that record is the player's latest, and
                // becomes the save file.
                if (result.outcome == Outcome::Missing) {
                    result.outcome = Outcome::Loaded;
                    result.message = "The save file " + path_.string() + " is missing;";
                }
                result.message += " Going on from " + sidePath_.string() +
                                  ", saved while the save file could not be read";
                retireSide_ = true;
                if (engine::Result<void> saved = Save(result.data); !saved) {
                    result.message +=
                        "; it stays there until a save succeeds (" + saved.error + ").";
                } else {
                    result.message += "; it is the save file now.";
                }
            }
        } else if (result.outcome == Outcome::Damaged) {
            result.message += " Starting from the defaults.";
        }
        result.message += sideMessage;
        if (result.message.starts_with(' ')) result.message.erase(0, 1);
        return result;
    }

    // Not damage: the record may well be whole on a disk that reads again later, so this run
    // must not write over it.
    result.outcome = Outcome::Unreadable;
    savePath_ = sidePath_;
    result.message = "The save file " + path_.string() + " could not be read (" +
                     save.record.error + "); it is left as it is, and this run saves to " +
                     sidePath_.string();
    std::string sideMessage;
    if (std::optional<PlayerData> side = ReadSideRecord(sideMessage)) {
        result.data = std::move(*side);
        result.message += ", going on from the record saved there while it could not be read.";
    } else {
        result.message += ", starting from the defaults.";
    }
    result.message += sideMessage;
    return result;
}

engine::Result<void> SaveFile::Save(const PlayerData& data) {
    EncodePlayerData(data, buffer_);
    // A record too large to be read back would be set aside as damage at the next start.
    if (buffer_.size() > MAX_SAVE_BYTES) {
        return engine::Failure("the record takes " + std::to_string(buffer_.size()) +
                               " bytes, more than a save file may hold (" +
                               std::to_string(MAX_SAVE_BYTES) + "); the last save is kept");
    }
    engine::Result<void> saved = engine::Storage::ReplaceAtomically(savePath_, buffer_);
    if (retireSide_ && savePath_ == path_ && (saved.Ok() || saved.InDoubt())) {
        retireSide_ = false;
        (void)engine::Storage::Remove(sidePath_);
    }
    return saved;
}

}  // namespace game
