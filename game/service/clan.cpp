/*
 * Turns a clan into a log line or a JSON object and fills one from JSON. The writer and the reader
 * spell the same seven keys separately, so a key changed in one alone would be lost on the way
 * back without an error, since an absent key is accepted. Reading sends each field through one
 * FieldReader, which stops looking at fields after its first failure.
 */
#include "game/service/clan.h"

#include <utility>

#include "game/service/record_fields.h"

namespace game {

using record_fields::PrintText;

Clan::Clan(std::int32_t id, std::optional<std::string> nombre, std::int32_t propietario,
           std::int32_t puntaje, std::optional<std::string> peticiones,
           std::optional<std::string> tag, std::optional<std::string> descripcion)
    : clanId(id),
      clanNombre(std::move(nombre)),
      clanPropietario(propietario),
      clanPuntaje(puntaje),
      clanPeticiones(std::move(peticiones)),
      clanTag(std::move(tag)),
      clanDescripcion(std::move(descripcion)) {}

std::string Clan::PrintData() const {
    return std::to_string(clanId) + " - " + PrintText(clanNombre) + " - " +
           std::to_string(clanPropietario) + " - " + std::to_string(clanPuntaje) + " - " +
           PrintText(clanPeticiones) + " - " + PrintText(clanTag) + " - " +
           PrintText(clanDescripcion);
}

void WriteJson(nlohmann::ordered_json& out, const Clan& clan) {
    // Drops whatever `out` held before; the ordered object then keeps keys in the order added
    // below.
    out = nlohmann::ordered_json::object();
    out["clanId"] = clan.clanId;
    record_fields::WriteText(out, "clanNombre", clan.clanNombre);
    out["clanPropietario"] = clan.clanPropietario;
    out["clanPuntaje"] = clan.clanPuntaje;
    record_fields::WriteText(out, "clanPeticiones", clan.clanPeticiones);
    record_fields::WriteText(out, "clanTag", clan.clanTag);
    record_fields::WriteText(out, "clanDescripcion", clan.clanDescripcion);
}

// Fields read before a failure stay changed in `clan`.
engine::Result<void> ReadJson(const nlohmann::ordered_json& in, Clan& clan) {
    record_fields::FieldReader r(in, "Clan");
    r.Int("clanId", clan.clanId);
    r.Text("clanNombre", clan.clanNombre);
    r.Int("clanPropietario", clan.clanPropietario);
    r.Int("clanPuntaje", clan.clanPuntaje);
    r.Text("clanPeticiones", clan.clanPeticiones);
    r.Text("clanTag", clan.clanTag);
    r.Text("clanDescripcion", clan.clanDescripcion);
    return r.Outcome();
}

}  // namespace game
