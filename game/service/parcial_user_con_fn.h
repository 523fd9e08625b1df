// game/service/parcial_user_con_fn.h — `ParcialUserConFN`, the registration payload with a
// birth date: the seven fields of ParcialUser, then `userfechaN` (lower-case f, unlike
// User::userFechaN; the service expects exactly this key).
#pragma once

#include <optional>
#include <string>

#include <tuple>
#include <utility>

#include "game/service/record_fields.h"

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
                     std::optional<std::string> pA, std::optional<std::string> pC)
        : userFacebookId(std::move(facebookId)),
          userNombre(std::move(nombre)),
          userApellido(std::move(apellido)),
          userCorreo(std::move(correo)),
          location(std::move(userLocation)),
          publicidadArboles(std::move(pA)),
          publicidadCompania(std::move(pC)),
          userfechaN(std::move(fechaN)) {}

    // The seven fields both registration payloads share, in their order (ParcialUser lists
    // these alone).
    template <typename Self>
    static auto SharedFields(Self& p) {
        return std::tuple{Field("userFacebookId", p.userFacebookId),
                          Field("userNombre", p.userNombre),
                          Field("userApellido", p.userApellido),
                          Field("userCorreo", p.userCorreo),
                          Field("location", p.location),
                          Field("publicidadArboles", p.publicidadArboles),
                          Field("publicidadCompania", p.publicidadCompania)};
    }
    // Those seven, then the birth date: the order of the JSON object.
    static constexpr const char* RECORD_NAME = "ParcialUserConFN";
    template <typename Self>
    static auto Fields(Self& p) {
        return std::tuple_cat(SharedFields(p), std::tuple{Field("userfechaN", p.userfechaN)});
    }

    // The eight fields in declaration order joined by " - ", for the log.
    std::string PrintData() const { return PrintFields(*this); }

    friend bool operator==(const ParcialUserConFN& a, const ParcialUserConFN& b) {
        return FieldsEqual(a, b);
    }
};

}  // namespace game
