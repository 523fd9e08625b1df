// game/session/win.h — the score panel of a won micro-game.
//
// `PonerPuntajeJuego` counts the points just won down to 0 while the game's total counts up to
// its new value, along a smoothstep curve, after a short delay and with the count-up sound.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/task.h"
#include "engine/ui/graphic.h"

namespace game {

class Win : public engine::Component {
public:
    // A timed task (start it on a component): both labels start at the parcial and the old total
    // and end at "0" and the new total `duration` seconds after `initialDelay`.
    engine::Task PonerPuntajeJuego(float puntajeParcial, float puntajeTotal,
                                   engine::Wait initialDelay, float duration);

    // Scene settings: the points just won and the game's total.
    engine::Text* parcial = nullptr;
    engine::Text* total = nullptr;

private:
    void Write(engine::Text* label, std::string& builder, float value);

    // Reused for every update so the count-up does not allocate per frame.
    std::string tParcial;
    std::string tTotal;
};

// Nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4).
float RoundHalfEven(float value);

}  // namespace game
