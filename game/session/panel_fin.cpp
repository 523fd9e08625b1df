/*
 * Fills the game-over labels and shows or hides the record mark and the tree line; a scene
 * reference left null is skipped.
 */
#include "game/session/panel_fin.h"

#include "engine/core/game_object.h"

namespace game {

void Panel_fin::PonerPuntajeJuego(const std::string& texto) {
    if (puntajeJuego != nullptr) puntajeJuego->text = texto;
}

void Panel_fin::PonerMejorPuntaje(const std::string& texto) {
    if (mejorPuntaje != nullptr) mejorPuntaje->text = texto;
}

void Panel_fin::MostrarNuevoRecord(bool nuevo) {
    if (nuevoRecord != nullptr) engine::SetActiveSafe(nuevoRecord, nuevo);
}

void Panel_fin::PonerArboles(const std::optional<std::string>& textoArboles,
                             const std::optional<std::string>& cantidadArboles) {
    // One missing text is enough to hide all three tree objects, so a number never appears without
    // its word.
    const bool show = textoArboles.has_value() && cantidadArboles.has_value();
    if (fondoTextArboles != nullptr) engine::SetActiveSafe(fondoTextArboles, show);
    if (numArboles != nullptr) engine::SetActiveSafe(&numArboles->gameObject(), show);
    if (textArboles != nullptr) engine::SetActiveSafe(&textArboles->gameObject(), show);
    // The labels keep their old texts while hidden, and both are rewritten on the next call that
    // shows them.
    if (!show) return;
    if (numArboles != nullptr) numArboles->text = *cantidadArboles;
    if (textArboles != nullptr) textArboles->text = *textoArboles;
}

}  // namespace game
