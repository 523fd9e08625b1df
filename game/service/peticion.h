// game/service/peticion.h — `Peticion`, a player's request to join a clan, as the clan's owner
// sees it in the list of pending requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <tuple>
#include <utility>

#include "game/service/record_fields.h"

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

    // The six fields, in the order of the JSON object.
    static constexpr const char* RECORD_NAME = "Peticion";
    template <typename Self>
    static auto Fields(Self& p) {
        return std::tuple{Field("idPeticion", p.idPeticion),
                          Field("idUsuario", p.idUsuario),
                          Field("idClan", p.idClan),
                          Field("userNombre", p.userNombre),
                          Field("userApellido", p.userApellido),
                          Field("fecha", p.fecha)};
    }

    friend bool operator==(const Peticion& a, const Peticion& b) { return FieldsEqual(a, b); }
};

}  // namespace game
