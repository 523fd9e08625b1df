// game/service/parcial_user_con_fn.h — `ParcialUserConFN`, the registration payload with a
// birth date: the seven fields of ParcialUser, then `userfechaN` (lower-case f, unlike
// User::userFechaN; the service expects exactly this key).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"

namespace game {

struct ParcialUserConFN {
    std::optional<std::string> userFacebookId;
    std::optional<std::string> userNombre;
    std::optional<std::string> userApellido;
    std::optional<std::string> userCorreo;
    std::optional<std::string> location;
    // Consent to news of the tree planting: "S" or "N".
    std::optional<std::string> publicidadArboles;
    // Consent to news from the sponsoring company: "S" or "N".
    std::optional<std::string> publicidadCompania;
    std::optional<std::string> userfechaN;

    ParcialUserConFN() = default;
    // The birth date comes fifth among the arguments but is the last field.
    ParcialUserConFN(std::optional<std::string> facebookId, std::optional<std::string> nombre,
                     std::optional<std::string> apellido, std::optional<std::string> correo,
                     std::optional<std::string> fechaN, std::optional<std::string> userLocation,
                     std::optional<std::string> pA, std::optional<std::string> pC);

    // The eight fields in declaration order joined by " - ", for the log.
    std::string PrintData() const;

    friend bool operator==(const ParcialUserConFN& a, const ParcialUserConFN& b) = default;
};

// The seven fields both registration payloads share, written and read in their order
// (ParcialUser and ParcialUserConFN use these for their JSON forms).
namespace parcial_fields {
template <typename Payload, typename Visit>
void ForEachShared(Payload& p, Visit visit) {
    visit("userFacebookId", p.userFacebookId);
    visit("userNombre", p.userNombre);
    visit("userApellido", p.userApellido);
    visit("userCorreo", p.userCorreo);
    visit("location", p.location);
    visit("publicidadArboles", p.publicidadArboles);
    visit("publicidadCompania", p.publicidadCompania);
}
}  // namespace parcial_fields

// JSON object form: the eight keys in declaration order; an absent text is null.
void WriteJson(nlohmann::ordered_json& out, const ParcialUserConFN& payload);
// Reads any key order; missing keys stay absent. Fails saying what was wrong and where.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, ParcialUserConFN& payload);

}  // namespace game
