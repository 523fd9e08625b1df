#include "game/shell/save_file.h"

namespace game {

SaveFile::LoadResult SaveFile::Load() const {
    using Outcome = LoadResult::Outcome;
    LoadResult result;
    if (!engine::Storage::Exists(path_)) return result;
    engine::StorageValue<std::string> bytes = engine::Storage::ReadAll(path_);
    if (!bytes.Ok()) {
        result.outcome = Outcome::Unreadable;
        result.message = "The save file " + path_.string() + " could not be read (" + bytes.error +
                         "); starting from the defaults.";
        return result;
    }
    DecodedPlayerData decoded = DecodePlayerData(bytes.value);
    if (decoded.Ok()) {
        result.outcome = Outcome::Loaded;
        result.data = std::move(decoded.data);
        return result;
    }
    result.outcome = Outcome::Damaged;
    std::filesystem::path bad = path_;
    bad += BAD_SUFFIX;
    engine::StorageStatus moved = engine::Storage::Rename(path_, bad);
    result.message = "The save file " + path_.string() + " is damaged (" + decoded.error + "); ";
    result.message +=
        moved.Ok() ? "kept it as " + bad.string() + " and started from the defaults."
                   : "could not keep it aside (" + moved.error + "); starting from the defaults.";
    return result;
}

engine::StorageStatus SaveFile::Save(const PlayerData& data) {
    EncodePlayerData(data, buffer_);
    return engine::Storage::ReplaceAtomically(path_, buffer_);
}

}  // namespace game
