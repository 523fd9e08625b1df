// game/service/user.h — `User`, a player as the backend service knows them.
//
// The same record is kept in the save file as the logged-in player (DataManager::BdUser) and
// travels to and from the service as a JSON object whose keys are the field names
// (record_json.h). `image` and `userPuntosFB` belong to this device only: they are not among
// its fields, so they are never written to JSON or the save file and never compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <tuple>
#include <utility>

#include "game/service/record_fields.h"

namespace game {

struct User {
    std::int32_t userId = 0;
    // The Facebook user id tied to the account; empty or absent when none.
    std::optional<std::string> userFacebookId;
    std::optional<std::string> userNombre;
    std::optional<std::string> userApellido;
    std::optional<std::string> userCorreo;
    std::optional<std::string> userFechaN;
    std::optional<std::string> userLocation;
    // Medals earned (trees planted); 64 bits, it can exceed 32.
    std::int64_t userPuntaje = 0;
    // 0 or less means no clan; the game writes -1 when the player leaves one.
    std::int32_t userClanId = -1;
    // The profile picture once loaded, as an opaque handle the social layer fills with its
    // sprite (std::static_pointer_cast back to it); the records know nothing of the runtime.
    std::shared_ptr<void> image;
    // A friend's score as read from the social network's score list.
    std::int64_t userPuntosFB = 0;

    User() = default;
    // A friend read from the social network's score list.
    User(std::optional<std::string> fn, std::optional<std::string> facebookId, std::int64_t s)
        : userFacebookId(std::move(facebookId)), userNombre(std::move(fn)), userPuntosFB(s) {}
    // A player being registered from a social profile.
    User(std::optional<std::string> facebookId, std::optional<std::string> name,
         std::optional<std::string> lastName, std::optional<std::string> correo,
         std::optional<std::string> birthday, std::optional<std::string> location)
        : userFacebookId(std::move(facebookId)),
          userNombre(std::move(name)),
          userApellido(std::move(lastName)),
          userCorreo(std::move(correo)),
          userFechaN(std::move(birthday)),
          userLocation(std::move(location)) {}

    // The nine stored fields, in the order of the JSON object and of the save file's class.
    static constexpr const char* RECORD_NAME = "User";
    template <typename Self>
    static auto Fields(Self& u) {
        return std::tuple{Field("userId", u.userId),
                          Field("userFacebookId", u.userFacebookId),
                          Field("userNombre", u.userNombre),
                          Field("userApellido", u.userApellido),
                          Field("userCorreo", u.userCorreo),
                          Field("userFechaN", u.userFechaN),
                          Field("userLocation", u.userLocation),
                          Field("userPuntaje", u.userPuntaje),
                          Field("userClanId", u.userClanId)};
    }

    // The nine stored fields joined by " - " (an absent text prints as nothing), for the log.
    std::string PrintData() const { return PrintFields(*this); }

    // Equal when the nine stored fields are equal, texts exactly; an absent text equals only an
    // absent text. `image` and `userPuntosFB` do not count.
    friend bool operator==(const User& a, const User& b) { return FieldsEqual(a, b); }
};

}  // namespace game

// Hashes by `userId`, so users can key unordered containers.
template <>
struct std::hash<game::User> {
    std::size_t operator()(const game::User& user) const noexcept {
        return std::hash<std::int32_t>{}(user.userId);
    }
};
