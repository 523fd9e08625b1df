#include "game/service/parcial_user.h"

#include <utility>

#include "game/service/record_fields.h"

namespace game {

ParcialUser::ParcialUser(std::optional<std::string> facebookId, std::optional<std::string> nombre,
                         std::optional<std::string> apellido, std::optional<std::string> correo,
                         std::optional<std::string> userLocation, std::optional<std::string> pA,
                         std::optional<std::string> pC)
    : userFacebookId(std::move(facebookId)),
      userNombre(std::move(nombre)),
      userApellido(std::move(apellido)),
      userCorreo(std::move(correo)),
      location(std::move(userLocation)),
      publicidadArboles(std::move(pA)),
      publicidadCompania(std::move(pC)) {}

ParcialUser::ParcialUser(const ParcialUserConFN& p)
    : userFacebookId(p.userFacebookId),
      userNombre(p.userNombre),
      userApellido(p.userApellido),
      userCorreo(p.userCorreo),
      location(p.location),
      publicidadArboles(p.publicidadArboles),
      publicidadCompania(p.publicidadCompania) {}

void WriteJson(nlohmann::ordered_json& out, const ParcialUser& payload) {
    out = nlohmann::ordered_json::object();
    record_fields::WriteText(out, "userFacebookId", payload.userFacebookId);
    record_fields::WriteText(out, "userNombre", payload.userNombre);
    record_fields::WriteText(out, "userApellido", payload.userApellido);
    record_fields::WriteText(out, "userCorreo", payload.userCorreo);
    record_fields::WriteText(out, "location", payload.location);
    record_fields::WriteText(out, "publicidadArboles", payload.publicidadArboles);
    record_fields::WriteText(out, "publicidadCompania", payload.publicidadCompania);
}

std::string ReadJson(const nlohmann::ordered_json& in, ParcialUser& payload) {
    record_fields::FieldReader r(in, "ParcialUser");
    r.Text("userFacebookId", payload.userFacebookId);
    r.Text("userNombre", payload.userNombre);
    r.Text("userApellido", payload.userApellido);
    r.Text("userCorreo", payload.userCorreo);
    r.Text("location", payload.location);
    r.Text("publicidadArboles", payload.publicidadArboles);
    r.Text("publicidadCompania", payload.publicidadCompania);
    return r.Error();
}

}  // namespace game
