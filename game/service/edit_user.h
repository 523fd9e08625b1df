// game/service/edit_user.h — `EditUser`, the payload of the request that edits a player.
//
// Made only from a User; birth date, score and clan are not part of it, and the location
// travels under the key `location`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"

#include "game/service/user.h"

namespace game {

struct EditUser {
    std::int32_t userId = 0;
    std::optional<std::string> userFacebookId;
    std::optional<std::string> userNombre;
    std::optional<std::string> userApellido;
    std::optional<std::string> userCorreo;
    std::optional<std::string> location;

    // Only the server, reading a request, makes an empty one.
    EditUser() = default;
    // Copies the id, the Facebook id, the names, the e-mail and userLocation into location.
    explicit EditUser(const User& user);

    friend bool operator==(const EditUser& a, const EditUser& b) = default;
};

// JSON object form: keys userId … location in declaration order; an absent text is null.
void WriteJson(nlohmann::ordered_json& out, const EditUser& payload);
// Reads any key order; missing keys keep their defaults. Fails saying what was wrong and where.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, EditUser& payload);

}  // namespace game
