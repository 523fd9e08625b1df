/*
 * Converts a clan join request to and from a JSON object, three numbers first and three texts
 * after. The two functions repeat the key names and must agree on them. A key that is not found
 * leaves its field unchanged.
 */
#include "game/service/peticion.h"

#include "game/service/record_fields.h"

namespace game {

void WriteJson(nlohmann::ordered_json& out, const Peticion& peticion) {
    out = nlohmann::ordered_json::object();
    out["idPeticion"] = peticion.idPeticion;
    out["idUsuario"] = peticion.idUsuario;
    out["idClan"] = peticion.idClan;
    record_fields::WriteText(out, "userNombre", peticion.userNombre);
    record_fields::WriteText(out, "userApellido", peticion.userApellido);
    record_fields::WriteText(out, "fecha", peticion.fecha);
}

engine::Result<void> ReadJson(const nlohmann::ordered_json& in, Peticion& peticion) {
    record_fields::FieldReader r(in, "Peticion");
    // The text "7" fails here, and the five later reads then do nothing.
    r.Int("idPeticion", peticion.idPeticion);
    r.Int("idUsuario", peticion.idUsuario);
    r.Int("idClan", peticion.idClan);
    r.Text("userNombre", peticion.userNombre);
    r.Text("userApellido", peticion.userApellido);
    r.Text("fecha", peticion.fecha);
    return r.Outcome();
}

}  // namespace game
