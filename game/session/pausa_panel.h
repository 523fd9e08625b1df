// game/session/pausa_panel.h — the pause panel: shows the points scored so far.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace game {

class Pausa_panel : public engine::Component {
public:
    // Sets the score label; `Games::ClickPause` writes the points as a plain integer.
    void PonerPuntaje(const std::string& texto);

    // Scene setting: the score label.
    engine::Text* textopuntaje = nullptr;
};

}  // namespace game
