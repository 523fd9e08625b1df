/*
 * Builds the registration payload and maps it to and from JSON. Both directions walk the fields
 * through `ForEachShared`, so one list sets the keys and their order, and a field added to the
 * struct alone would be neither written nor read. Writing adds each visited text to the object;
 * reading hands each one to the same FieldReader.
 */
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
    // `payload` is const here, so the visitor receives const texts; ReadJson passes a mutable one,
    // and the same walk lets it assign.
    parcial_fields::ForEachShared(payload, [&](const char* key, const auto& text) {
        record_fields::WriteText(out, key, text);
    });
}

engine::Result<void> ReadJson(const nlohmann::ordered_json& in, ParcialUser& payload) {
    record_fields::FieldReader r(in, "ParcialUser");
    parcial_fields::ForEachShared(payload, [&](const char* key, auto& text) { r.Text(key, text); });
    return r.Outcome();
}

}  // namespace game
