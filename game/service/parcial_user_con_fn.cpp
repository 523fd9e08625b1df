/*
 * Builds, logs and converts the registration payload that carries a birth date. The JSON functions
 * take seven fields from `ForEachShared` and then handle `userfechaN` by hand, so that key must be
 * kept equal in both. A single FieldReader covers both steps of a read, so an error in a shared
 * field also stops the birth date from being read.
 */
#include "game/service/parcial_user_con_fn.h"

#include <utility>

#include "game/service/record_fields.h"

namespace game {

using record_fields::PrintText;

// Every argument has the same type, so the compiler accepts a birth date and a location passed in
// swapped places.
ParcialUserConFN::ParcialUserConFN(std::optional<std::string> facebookId,
                                   std::optional<std::string> nombre,
                                   std::optional<std::string> apellido,
                                   std::optional<std::string> correo,
                                   std::optional<std::string> fechaN,
                                   std::optional<std::string> userLocation,
                                   std::optional<std::string> pA, std::optional<std::string> pC)
    : userFacebookId(std::move(facebookId)),
      userNombre(std::move(nombre)),
      userApellido(std::move(apellido)),
      userCorreo(std::move(correo)),
      location(std::move(userLocation)),
      publicidadArboles(std::move(pA)),
      publicidadCompania(std::move(pC)),
      userfechaN(std::move(fechaN)) {}

std::string ParcialUserConFN::PrintData() const {
    return PrintText(userFacebookId) + " - " + PrintText(userNombre) + " - " +
           PrintText(userApellido) + " - " + PrintText(userCorreo) + " - " + PrintText(location) +
           " - " + PrintText(publicidadArboles) + " - " + PrintText(publicidadCompania) + " - " +
           PrintText(userfechaN);
}

void WriteJson(nlohmann::ordered_json& out, const ParcialUserConFN& payload) {
    out = nlohmann::ordered_json::object();
    parcial_fields::ForEachShared(payload, [&](const char* key, const auto& text) {
        record_fields::WriteText(out, key, text);
    });
    // Must follow the shared walk to come last in the object.
    record_fields::WriteText(out, "userfechaN", payload.userfechaN);
}

engine::Result<void> ReadJson(const nlohmann::ordered_json& in, ParcialUserConFN& payload) {
    record_fields::FieldReader r(in, "ParcialUserConFN");
    parcial_fields::ForEachShared(payload, [&](const char* key, auto& text) { r.Text(key, text); });
    r.Text("userfechaN", payload.userfechaN);
    return r.Outcome();
}

}  // namespace game
