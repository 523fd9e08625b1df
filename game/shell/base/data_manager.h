// game/shell/base/data_manager.h — `DataManager`, the player record on the device.
//
// One instance lives for the whole run (`DataManager::dataControl`): scores, games played, the
// rate prompt's answer, the sound preferences and the player logged in to the backend
// (`BdUser`). It reads the save file "/savedData.dat" of the persistent data directory once,
// when it is created, and rewrites the whole file on every Save() and when the application
// quits. Callers that change the record call Save() themselves.
//
// Saving is crash-safe (see SaveFile): a failed save logs an error and leaves both the old file
// and the record in memory as they were; one that failed for want of room is counted too, so
// that the player is told. A damaged file is kept as "savedData.dat.bad.N", an
// unreadable one is left alone for the run (saves go beside it); both are logged as warnings,
// and the record starts from the defaults.
//
// Put it on a root object of the main scene (it moves itself into the scene that survives scene
// loads); a second instance that a later scene brings destroys its own object after loading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "game/service/user.h"
#include "game/shell/save/player_data.h"
#include "game/shell/save/save_file.h"

namespace game {

class DataManager : public engine::Component {
public:
    // The one instance, or nullptr before the first one is created.
    static DataManager* dataControl;
    // Games that must have been played before the rate prompt is offered.
    static constexpr int numGamesForRateUs = 1;
    // Appended to the persistent data directory.
    static constexpr const char* fileName = "/savedData.dat";

    // `persistentDataPath` is the application's persistent data directory (Storage's
    // PersistentDataPath()); the file is read when the object is first shown. At most
    // `badFilesKept` damaged files are kept (setting save.bad_files_kept).
    explicit DataManager(std::filesystem::path persistentDataPath,
                         int badFilesKept = SaveFile::DEFAULT_BAD_FILES_KEPT);
    ~DataManager() override;

    // Kept in the save file; no operation of the game reads or changes it.
    bool termsAccepted = false;
    // Points of the last finished game.
    std::int32_t actualScore = 0;
    std::int32_t bestScore = 0;
    // Kept in the save file; no operation of the game reads or changes it.
    std::optional<std::string> idUserLogueado;
    std::int32_t gamesPlayed = 0;
    // The player rated the game or declined for good.
    bool seemsToHaveRated = false;
    bool fxOff = false;
    bool musicOff = false;

    // The player logged in to the backend service, or empty. Changed in place when a game's
    // medals are added; replaced on log-in and log-out (the caller saves).
    std::optional<User>& BdUser() { return bdUser; }
    const std::optional<User>& BdUser() const { return bdUser; }
    void SetBdUser(std::optional<User> user) { bdUser = std::move(user); }

    // Reads the save file into the record; a missing file changes nothing.
    void load();
    // Writes the whole record to the save file, replacing it. False (and an error in the log)
    // when it could not be written; the old file and the record in memory stay as they were.
    bool Save();

    // The full path of the save file.
    const std::filesystem::path& SavePath() const { return file_.Path(); }
    // How many saves of this run failed for want of room (a full disk, a quota, the file-size
    // limit): the player is told at the first (SaveNotice), not only the log.
    int SavesWithoutRoom() const { return savesWithoutRoom_; }

protected:
    void Awake() override;
    void OnApplicationQuit() override;

private:
    PlayerData ToPlayerData() const;

    std::optional<User> bdUser;
    SaveFile file_;
    int savesWithoutRoom_ = 0;
};

}  // namespace game
