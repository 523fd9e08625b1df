/*
 * Copies part of a User into a payload and converts that payload to and from a JSON object. The
 * writer and the reader list the same six keys by hand; a key spelled differently in one is passed
 * over on reading rather than reported. One FieldReader carries the first error across all the
 * reads.
 */
#include "game/service/edit_user.h"

#include "game/service/record_fields.h"

namespace game {

EditUser::EditUser(const User& user)
    : userId(user.userId),
      userFacebookId(user.userFacebookId),
      userNombre(user.userNombre),
      userApellido(user.userApellido),
      userCorreo(user.userCorreo),
      location(user.userLocation) {}

void WriteJson(nlohmann::ordered_json& out, const EditUser& payload) {
    out = nlohmann::ordered_json::object();
    out["userId"] = payload.userId;
    record_fields::WriteText(out, "userFacebookId", payload.userFacebookId);
    record_fields::WriteText(out, "userNombre", payload.userNombre);
    record_fields::WriteText(out, "userApellido", payload.userApellido);
    record_fields::WriteText(out, "userCorreo", payload.userCorreo);
    record_fields::WriteText(out, "location", payload.location);
}

engine::Result<void> ReadJson(const nlohmann::ordered_json& in, EditUser& payload) {
    record_fields::FieldReader r(in, "EditUser");
    // Without this key a fresh payload keeps 0 and the read still succeeds.
    r.Int("userId", payload.userId);
    r.Text("userFacebookId", payload.userFacebookId);
    r.Text("userNombre", payload.userNombre);
    r.Text("userApellido", payload.userApellido);
    r.Text("userCorreo", payload.userCorreo);
    r.Text("location", payload.location);
    return r.Outcome();
}

}  // namespace game
