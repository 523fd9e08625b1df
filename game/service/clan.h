// game/service/clan.h — `Clan`, a group of players with an owner, a tag and a combined score.
//
// Travels from the service as a JSON object whose keys are the field names; compared by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/base/result.h"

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
         std::optional<std::string> tag, std::optional<std::string> descripcion);

    // The seven fields joined by " - " (an absent text prints as nothing), for the log.
    std::string PrintData() const;

    // Equal when all seven fields are equal, texts exactly; absent equals only absent.
    friend bool operator==(const Clan& a, const Clan& b) = default;
};

// JSON object form: keys clanId … clanDescripcion in declaration order; an absent text is null.
void WriteJson(nlohmann::ordered_json& out, const Clan& clan);
// Reads any key order; missing keys keep their defaults. Fails saying what was wrong and where.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, Clan& clan);

}  // namespace game

// Hashes by `clanId`.
template <>
struct std::hash<game::Clan> {
    std::size_t operator()(const game::Clan& clan) const noexcept {
        return std::hash<std::int32_t>{}(clan.clanId);
    }
};
