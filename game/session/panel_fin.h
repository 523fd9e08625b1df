// game/session/panel_fin.h — the game-over panel: the game's score, the best score and the
// tree line (how many trees the backend says the game earned), hidden until the answer comes.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace game {

class Panel_fin : public engine::Component {
public:
    // Sets the game's score label.
    void PonerPuntajeJuego(const std::string& texto);
    // Sets the best score label.
    void PonerMejorPuntaje(const std::string& texto);
    // Shows "¡Nuevo récord!" when this game raised the best score, hides it otherwise.
    void MostrarNuevoRecord(bool nuevo);
    // With both texts: shows the tree line with the number and the word after it. With either
    // absent: hides the tree line.
    void PonerArboles(const std::optional<std::string>& textoArboles,
                      const std::optional<std::string>& cantidadArboles);

    // Scene settings.
    engine::Text* puntajeJuego = nullptr;
    engine::Text* mejorPuntaje = nullptr;
    engine::Text* numArboles = nullptr;
    engine::Text* textArboles = nullptr;
    engine::GameObject* fondoTextArboles = nullptr;
    engine::GameObject* nuevoRecord = nullptr;
};

}  // namespace game
