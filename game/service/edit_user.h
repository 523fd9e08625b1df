// game/service/edit_user.h — `EditUser`, the payload of the request that edits a player.
//
// Made only from a User; birth date, score and clan are not part of it, and the location
// travels under the key `location`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <tuple>
#include <utility>

#include "game/service/record_fields.h"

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
    explicit EditUser(const User& user)
        : userId(user.userId),
          userFacebookId(user.userFacebookId),
          userNombre(user.userNombre),
          userApellido(user.userApellido),
          userCorreo(user.userCorreo),
          location(user.userLocation) {}

    // The six fields, in the order of the JSON object.
    static constexpr const char* RECORD_NAME = "EditUser";
    template <typename Self>
    static auto Fields(Self& e) {
        return std::tuple{
            Field("userId", e.userId),         Field("userFacebookId", e.userFacebookId),
            Field("userNombre", e.userNombre), Field("userApellido", e.userApellido),
            Field("userCorreo", e.userCorreo), Field("location", e.location)};
    }

    friend bool operator==(const EditUser& a, const EditUser& b) { return FieldsEqual(a, b); }
};

}  // namespace game
