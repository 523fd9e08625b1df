// game/service/peticion.h — `Peticion`, a player's request to join a clan, as the clan's owner
// sees it in the list of pending requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"

namespace game {

struct Peticion {
    // The request's id, used to accept or reject it.
    std::int32_t idPeticion = 0;
    // `userId` of the requesting player.
    std::int32_t idUsuario = 0;
    std::int32_t idClan = 0;
    std::optional<std::string> userNombre;
    std::optional<std::string> userApellido;
    // Date of the request, as the service writes it.
    std::optional<std::string> fecha;

    friend bool operator==(const Peticion& a, const Peticion& b) = default;
};

// JSON object form: keys idPeticion … fecha in declaration order; an absent text is null.
void WriteJson(nlohmann::ordered_json& out, const Peticion& peticion);
// Reads any key order; missing keys keep their defaults. Fails saying what was wrong and where.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, Peticion& peticion);

}  // namespace game
