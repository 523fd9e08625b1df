/*
 * Constructs, prints, compares and converts to and from JSON the player record. PrintData,
 * equality, WriteJson and ReadJson each spell out the same nine fields by hand, so a new stored
 * field must be added to all four. Both JSON directions depend on matching key strings, and a key
 * renamed on one side no longer survives a round trip.
 */
#include "game/service/user.h"

#include <utility>

#include "game/service/record_fields.h"

namespace game {

using record_fields::PrintText;

// The name comes before the Facebook id here, the reverse of the other constructor; both have the
// same type, so swapped arguments still compile.
User::User(std::optional<std::string> fn, std::optional<std::string> facebookId, std::int64_t s)
    : userFacebookId(std::move(facebookId)), userNombre(std::move(fn)), userPuntosFB(s) {}

User::User(std::optional<std::string> facebookId, std::optional<std::string> name,
           std::optional<std::string> lastName, std::optional<std::string> correo,
           std::optional<std::string> birthday, std::optional<std::string> location)
    : userFacebookId(std::move(facebookId)),
      userNombre(std::move(name)),
      userApellido(std::move(lastName)),
      userCorreo(std::move(correo)),
      userFechaN(std::move(birthday)),
      userLocation(std::move(location)) {}

// A default record gives 0, seven separators in a row, 0, one more separator and -1.
std::string User::PrintData() const {
    return std::to_string(userId) + " - " + PrintText(userFacebookId) + " - " +
           PrintText(userNombre) + " - " + PrintText(userApellido) + " - " + PrintText(userCorreo) +
           " - " + PrintText(userFechaN) + " - " + PrintText(userLocation) + " - " +
           std::to_string(userPuntaje) + " - " + std::to_string(userClanId);
}

// Equal users share a userId and therefore a hash, as unordered containers require; two records
// with one id but different scores are unequal.
bool operator==(const User& a, const User& b) {
    return a.userId == b.userId && a.userFacebookId == b.userFacebookId &&
           a.userNombre == b.userNombre && a.userApellido == b.userApellido &&
           a.userCorreo == b.userCorreo && a.userFechaN == b.userFechaN &&
           a.userLocation == b.userLocation && a.userPuntaje == b.userPuntaje &&
           a.userClanId == b.userClanId;
}

void WriteJson(nlohmann::ordered_json& out, const User& user) {
    // Discards whatever the caller's value held, so no stale keys remain.
    out = nlohmann::ordered_json::object();
    out["userId"] = user.userId;
    record_fields::WriteText(out, "userFacebookId", user.userFacebookId);
    record_fields::WriteText(out, "userNombre", user.userNombre);
    record_fields::WriteText(out, "userApellido", user.userApellido);
    record_fields::WriteText(out, "userCorreo", user.userCorreo);
    record_fields::WriteText(out, "userFechaN", user.userFechaN);
    record_fields::WriteText(out, "userLocation", user.userLocation);
    out["userPuntaje"] = user.userPuntaje;
    out["userClanId"] = user.userClanId;
}

engine::Result<void> ReadJson(const nlohmann::ordered_json& in, User& user) {
    record_fields::FieldReader r(in, "User");
    r.Int("userId", user.userId);
    r.Text("userFacebookId", user.userFacebookId);
    r.Text("userNombre", user.userNombre);
    r.Text("userApellido", user.userApellido);
    r.Text("userCorreo", user.userCorreo);
    r.Text("userFechaN", user.userFechaN);
    r.Text("userLocation", user.userLocation);
    // Needs the 64-bit reader: 3000000000 fits here but would be an error through Int.
    r.Long("userPuntaje", user.userPuntaje);
    r.Int("userClanId", user.userClanId);
    return r.Outcome();
}

}  // namespace game
