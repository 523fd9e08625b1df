// game/service/parcial_user.h — `ParcialUser`, the registration payload without a birth date.
#pragma once

#include <optional>
#include <string>

#include <tuple>
#include <utility>

#include "game/service/record_fields.h"

#include "game/service/parcial_user_con_fn.h"

namespace game {

struct ParcialUser {
    // Facebook id, or empty/absent for a registration through the form.
    std::optional<std::string> userFacebookId;
    std::optional<std::string> userNombre;
    std::optional<std::string> userApellido;
    std::optional<std::string> userCorreo;
    std::optional<std::string> location;
    // Consent to news of the tree planting: "S" or "N".
    std::optional<std::string> publicidadArboles;
    // Consent to news from the sponsoring company: "S" or "N".
    std::optional<std::string> publicidadCompania;

    ParcialUser() = default;
    // Sets the fields in declaration order.
    ParcialUser(std::optional<std::string> facebookId, std::optional<std::string> nombre,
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
    // Copies the seven shared fields and drops the birth date.
    explicit ParcialUser(const ParcialUserConFN& p)
        : userFacebookId(p.userFacebookId),
          userNombre(p.userNombre),
          userApellido(p.userApellido),
          userCorreo(p.userCorreo),
          location(p.location),
          publicidadArboles(p.publicidadArboles),
          publicidadCompania(p.publicidadCompania) {}

    // The seven fields ParcialUserConFN shares, in the order of the JSON object.
    static constexpr const char* RECORD_NAME = "ParcialUser";
    template <typename Self>
    static auto Fields(Self& p) {
        return ParcialUserConFN::SharedFields(p);
    }

    friend bool operator==(const ParcialUser& a, const ParcialUser& b) { return FieldsEqual(a, b); }
};

}  // namespace game
