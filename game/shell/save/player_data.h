// game/shell/save/player_data.h — `PlayerData`, the player record as the save file holds it.
//
// The save file is one [MS-NRBF] object graph of the classes "PlayerData" and "User" (the
// form a .NET runtime's binary serialiser writes and reads), so files move between this game
// and the original one. EncodePlayerData writes exactly the record sequence that runtime
// writes: header, library, the PlayerData class record with its inline values and texts, the
// User class record when a player is logged in, MessageEnd. DecodePlayerData reads any graph
// the format allows and takes the root object as the record. Both walk the records' fields
// (record_fields.h): a class's member declarations, its values and the records it holds come
// from them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"
#include "game/service/record_fields.h"
#include "game/service/user.h"

namespace game {

struct PlayerData {
    std::int32_t actualScore = 0;
    std::int32_t bestScore = 0;
    std::optional<std::string> idUserLogueado;
    bool fxOff = false;
    bool musicOff = false;
    std::int32_t gamesPlayed = 0;
    bool seemsToHaveRated = false;
    // The player logged in to the backend service (image and userPuntosFB are never stored).
    std::optional<User> bdUser;
    bool termsAccepted = false;

    // The nine members, in the order of the save file's class and of the JSON form.
    static constexpr const char* RECORD_NAME = "PlayerData";
    template <typename Self>
    static auto Fields(Self& d) {
        return std::tuple{Field("actualScore", d.actualScore),
                          Field("bestScore", d.bestScore),
                          Field("idUserLogueado", d.idUserLogueado),
                          Field("fxOff", d.fxOff),
                          Field("musicOff", d.musicOff),
                          Field("gamesPlayed", d.gamesPlayed),
                          Field("seemsToHaveRated", d.seemsToHaveRated),
                          Field("bdUser", d.bdUser),
                          Field("termsAccepted", d.termsAccepted)};
    }

    friend bool operator==(const PlayerData& a, const PlayerData& b) { return FieldsEqual(a, b); }
};

// The library the save file names for the game's own classes.
inline constexpr const char* PLAYER_DATA_LIBRARY_NAME =
    "Arbolada, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// The bytes of the save file for `data`; appends to `out` (cleared first) so a caller can
// reuse one buffer.
void EncodePlayerData(const PlayerData& data, std::string& out);
std::string EncodePlayerData(const PlayerData& data);

// Reads a save file. Members are found by name; a missing member keeps its default, a member
// of the wrong kind (a text where a number stands, a User that is not a class "User") or a
// root that is not a "PlayerData" makes the whole file an error, which says why the bytes are
// not a save file.
engine::Result<PlayerData> DecodePlayerData(std::span<const std::uint8_t> bytes);
engine::Result<PlayerData> DecodePlayerData(std::string_view bytes);

// JSON form, for arbolada-save and diagnostics (WriteJson, record_json.h): the nine members in
// file order, `bdUser` as the User's JSON object or null. ReadJson reads that form: any order,
// missing members keep their defaults, wrong types and unknown keys (a mistyped member name
// would otherwise be lost silently) are errors, saying what was wrong and where.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, PlayerData& data);

}  // namespace game
