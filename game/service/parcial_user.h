// game/service/parcial_user.h — `ParcialUser`, the registration payload without a birth date.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"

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
                std::optional<std::string> pC);
    // Copies the seven shared fields and drops the birth date.
    explicit ParcialUser(const ParcialUserConFN& p);

    friend bool operator==(const ParcialUser& a, const ParcialUser& b) = default;
};

// JSON object form: the seven keys in declaration order; an absent text is null.
void WriteJson(nlohmann::ordered_json& out, const ParcialUser& payload);
// Reads any key order; missing keys stay absent. Fails saying what was wrong and where.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, ParcialUser& payload);

}  // namespace game
