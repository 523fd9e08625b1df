/*
 * Keeps one player record in memory and copies it field by field from and to the save file. Awake
 * loads first and only then decides whether this instance becomes `dataControl` or destroys its
 * object. A new saved field needs a line in both load and ToPlayerData, or it is lost on the way
 * in or out.
 */
#include "game/shell/base/data_manager.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace game {

DataManager* DataManager::dataControl = nullptr;

DataManager::DataManager(std::filesystem::path persistentDataPath, int badFilesKept)
    : file_(persistentDataPath.string() + fileName, badFilesKept) {}

DataManager::~DataManager() {
    // A duplicate being destroyed must leave the surviving instance's pointer in place.
    if (dataControl == this) dataControl = nullptr;
}

void DataManager::Awake() {
    fxOff = false;
    musicOff = false;
    load();
    if (dataControl == nullptr) {
        engine::Runtime::Current().DontDestroyOnLoad(gameObject());
        dataControl = this;
    } else {
        engine::GameObject::Destroy(&gameObject());
    }
}

void DataManager::OnApplicationQuit() {
    // A duplicate still holds what it read at its own load, and saving that would overwrite newer
    // values.
    if (dataControl == this) Save();
}

void DataManager::load() {
    SaveFile::LoadResult loaded = file_.Load();
    if (!loaded.message.empty()) engine::Log::Warning(loaded.message);
    // Returning here keeps the fields' current values, so on a first start the initial ones stand.
    if (loaded.outcome == SaveFile::LoadResult::Outcome::Missing) return;
    // A damaged or unreadable file gives the defaults (or what was saved beside an unreadable
    // one), the same as a first start.
    const PlayerData& d = loaded.data;
    actualScore = d.actualScore;
    bestScore = d.bestScore;
    idUserLogueado = d.idUserLogueado;
    musicOff = d.musicOff;
    gamesPlayed = d.gamesPlayed;
    seemsToHaveRated = d.seemsToHaveRated;
    fxOff = d.fxOff;
    bdUser = d.bdUser;
    termsAccepted = d.termsAccepted;
}

bool DataManager::Save() {
    engine::Result<void> saved = file_.Save(ToPlayerData());
    if (saved.InDoubt()) {
        // Still a failure (the safe side), but the record is there: only a power cut now could
        // lose it.
        engine::Log::Error("The player record was written to " + file_.SavePath().string() +
                           ", but only its durability is in doubt: " + saved.error);
        return false;
    }
    if (!saved.Ok()) {
        // Counted only for definite failures: a save in doubt has already returned above.
        if (saved.NoRoom()) ++savesWithoutRoom_;
        engine::Log::Error("The player record could not be saved to " + file_.SavePath().string() +
                           ": " + saved.error);
        return false;
    }
    return true;
}

PlayerData DataManager::ToPlayerData() const {
    PlayerData d;
    d.actualScore = actualScore;
    d.bestScore = bestScore;
    d.idUserLogueado = idUserLogueado;
    d.fxOff = fxOff;
    d.musicOff = musicOff;
    d.gamesPlayed = gamesPlayed;
    d.seemsToHaveRated = seemsToHaveRated;
    d.bdUser = bdUser;
    d.termsAccepted = termsAccepted;
    return d;
}

}  // namespace game
