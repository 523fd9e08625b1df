// game/service/clan.h — `Clan`, a group of players with an owner, a tag and a combined score.
//
// Travels from the service as a JSON object whose keys are the field names; compared by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <tuple>
#include <utility>

#include "game/service/record_fields.h"

namespace game {

struct Clan {
    std::int32_t clanId = -1;
    std::optional<std::string> clanNombre;
    // `userId` of the owner (administrator).
    std::int32_t clanPropietario = -1;
    // The combined score, as the service computes it.
    std::int32_t clanPuntaje = 0;
    // Carried and compared, never interpreted by the game.
    std::optional<std::string> clanPeticiones;
    std::optional<std::string> clanTag;
    std::optional<std::string> clanDescripcion;

    Clan() = default;
    // Sets all seven fields in declaration order.
    Clan(std::int32_t id, std::optional<std::string> nombre, std::int32_t propietario,
         std::int32_t puntaje, std::optional<std::string> peticiones,
         std::optional<std::string> tag, std::optional<std::string> descripcion)
        : clanId(id),
          clanNombre(std::move(nombre)),
          clanPropietario(propietario),
          clanPuntaje(puntaje),
          clanPeticiones(std::move(peticiones)),
          clanTag(std::move(tag)),
          clanDescripcion(std::move(descripcion)) {}

    // The seven fields, in the order of the JSON object.
    static constexpr const char* RECORD_NAME = "Clan";
    template <typename Self>
    static auto Fields(Self& c) {
        return std::tuple{Field("clanId", c.clanId),
                          Field("clanNombre", c.clanNombre),
                          Field("clanPropietario", c.clanPropietario),
                          Field("clanPuntaje", c.clanPuntaje),
                          Field("clanPeticiones", c.clanPeticiones),
                          Field("clanTag", c.clanTag),
                          Field("clanDescripcion", c.clanDescripcion)};
    }

    // The seven fields joined by " - " (an absent text prints as nothing), for the log.
    std::string PrintData() const { return PrintFields(*this); }

    // Equal when all seven fields are equal, texts exactly; absent equals only absent.
    friend bool operator==(const Clan& a, const Clan& b) { return FieldsEqual(a, b); }
};

}  // namespace game

// Hashes by `clanId`.
template <>
struct std::hash<game::Clan> {
    std::size_t operator()(const game::Clan& clan) const noexcept {
        return std::hash<std::int32_t>{}(clan.clanId);
    }
};
