/*
 * Loads and saves the player record so that one bad file or one failed read doesn't cost the
 * player's progress. Load sorts what it finds on disk into missing, unreadable, damaged or good,
 * and chooses both the starting record and savePath_, which Save then writes to. A damaged file is
 * renamed to a numbered name, while an unreadable one stays put and saves are diverted beside it.
 * Call Load before the first Save, since until then savePath_ is simply the save file itself.
 */
#include "game/shell/save_file.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace game {
namespace {

// The number N of a name "<save>.bad.N"; the unnumbered "<save>.bad" of earlier versions counts
// as 0, the oldest. Nothing for any other name.
std::optional<unsigned long> BadNumber(std::string_view name, std::string_view badPrefix) {
    // With the prefix "savedData.dat.bad", "savedData.dat.bad.12" gives 12, while
    // "savedData.dat.bad.", "savedData.dat.bad.1x" and a number too large for unsigned long give
    // nothing. KeepDamaged neither counts nor removes names that give nothing.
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
    // The exact length matters as much as the prefix: ".savedData.dat.tmp-a1B2c3" matches, but a
    // longer or shorter tail is someone else's file and must not be deleted.
    if (!name.starts_with(tempPrefix) || name.size() != tempPrefix.size() + 6) return false;
    return std::all_of(
        name.begin() + static_cast<std::ptrdiff_t>(tempPrefix.size()), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
}

// The record saved beside an unreadable save file, when there is a good one.
std::optional<PlayerData> RecordSavedBeside(const std::filesystem::path& beside) {
    // A missing, unreadable or undecodable file all give nothing, so callers just fall back to the
    // defaults.
    if (!engine::Storage::Exists(beside)) return std::nullopt;
    engine::Result<std::string> bytes = engine::Storage::ReadAll(beside);
    if (!bytes.Ok()) return std::nullopt;
    engine::Result<PlayerData> decoded = DecodePlayerData(bytes.value);
    if (!decoded.Ok()) return std::nullopt;
    return std::move(decoded.value);
}

}  // namespace

// At least one damaged file is kept: with 0, the removal loop in KeepDamaged would step past the
// end of its list, which doesn't include the file just moved.
SaveFile::SaveFile(std::filesystem::path path, int badFilesKept)
    : path_(std::move(path)), savePath_(path_), badFilesKept_(std::max(1, badFilesKept)) {}

void SaveFile::RemoveStaleTemporaries() const {
    const std::string prefix = "." + path_.filename().string() + ".tmp-";
    engine::Result<std::vector<std::string>> names =
        engine::Storage::ListFiles(path_.parent_path());
    for (const std::string& name : names.value) {
        if (IsOwnTemporary(name, prefix)) (void)engine::Storage::Remove(path_.parent_path() / name);
    }
}

engine::Result<std::filesystem::path> SaveFile::KeepDamaged() const {
    const std::string badPrefix = path_.filename().string() + BAD_SUFFIX;
    std::vector<std::pair<unsigned long, std::string>> kept;
    for (const std::string& name : engine::Storage::ListFiles(path_.parent_path()).value) {
        if (auto n = BadNumber(name, badPrefix)) kept.emplace_back(*n, name);
    }
    // Sorts by number, not by text, so 10 comes after 9 and the last entry gives the highest
    // number in use.
    std::sort(kept.begin(), kept.end());
    const unsigned long next = kept.empty() ? 1 : kept.back().first + 1;
    std::filesystem::path bad = path_;
    bad += std::string(BAD_SUFFIX) + "." + std::to_string(next);
    // The rename comes before any removal, so when it fails the older kept files are all still
    // there.
    if (engine::Result<void> moved = engine::Storage::Rename(path_, bad); !moved)
        return moved.AsError();
    // The oldest go first, so that at most badFilesKept_ remain with the one just kept.
    const std::size_t keep = static_cast<std::size_t>(badFilesKept_);
    // The + 1 counts the file just moved. With three to keep and 1, 2, 3 on disk, the new one
    // becomes 4 and only 1 is removed, leaving 2, 3, 4.
    for (std::size_t k = 0; k + keep < kept.size() + 1; ++k) {
        (void)engine::Storage::Remove(path_.parent_path() / kept[k].second);
    }
    return bad;
}

SaveFile::LoadResult SaveFile::Load() {
    using Outcome = LoadResult::Outcome;
    LoadResult result;
    // An earlier Load on this object may have pointed saves at the file beside; each Load decides
    // afresh.
    savePath_ = path_;
    RemoveStaleTemporaries();
    std::filesystem::path beside = path_;
    beside += WHILE_UNREADABLE_SUFFIX;

    engine::Result<engine::Storage::Kind> kind = engine::Storage::KindOf(path_);
    if (kind.Ok() && kind.value == engine::Storage::Kind::Missing) {
        // Gone since a run saved beside it: that record is the player's latest.
        if (std::optional<PlayerData> earlier = RecordSavedBeside(beside)) {
            result.outcome = Outcome::Loaded;
            result.data = std::move(*earlier);
            result.message = "The save file " + path_.string() + " is missing; going on from " +
                             beside.string() + ", saved while it could not be read.";
        }
        // Without a usable record beside it, the result keeps its initial state: Missing, default
        // data and no message. Either way savePath_ is still the save file, so the next Save
        // creates it again.
        return result;
    }
    engine::Result<std::string> bytes;
    if (!kind.Ok()) {
        bytes.error = kind.error;
    } else if (kind.value != engine::Storage::Kind::File) {
        bytes.error = "it is not a regular file";
    } else {
        bytes = engine::Storage::ReadAll(path_);
    }
    if (!bytes.Ok()) {
        // Not damage: the record may well be whole on a disk that reads again later, so this
        // run must not write over it.
        result.outcome = Outcome::Unreadable;
        // From here until the next Load, every Save goes to the file beside.
        savePath_ = beside;
        result.message = "The save file " + path_.string() + " could not be read (" + bytes.error +
                         "); it is left as it is, and this run saves to " + beside.string();
        if (std::optional<PlayerData> earlier = RecordSavedBeside(beside)) {
            result.data = std::move(*earlier);
            result.message += ", going on from the record saved there while it could not be read.";
        } else {
            result.message += ", starting from the defaults.";
        }
        return result;
    }
    engine::Result<PlayerData> decoded = DecodePlayerData(bytes.value);
    if (decoded.Ok()) {
        result.outcome = Outcome::Loaded;
        result.data = std::move(decoded.value);
        // The main file's record wins and the two are not merged; the message only tells where the
        // other one lies.
        if (engine::Storage::Exists(beside)) {
            result.message = "The save file " + path_.string() +
                             " can be read again; the record saved while it could not be read "
                             "is kept in " +
                             beside.string() + ".";
        }
        return result;
    }
    result.outcome = Outcome::Damaged;
    result.message = "The save file " + path_.string() + " is damaged (" + decoded.error + "); ";
    if (engine::Result<std::filesystem::path> kept = KeepDamaged(); kept) {
        result.keptAs = std::move(kept.value);
        result.message +=
            "kept it as " + result.keptAs.string() + " and started from the defaults.";
    } else {
        result.message +=
            "could not keep it aside (" + kept.error + "); starting from the defaults.";
    }
    return result;
}

engine::Result<void> SaveFile::Save(const PlayerData& data) {
    // The encoder clears the buffer first, so nothing of the previous save remains in it.
    EncodePlayerData(data, buffer_);
    return engine::Storage::ReplaceAtomically(savePath_, buffer_);
}

}  // namespace game
