// game/shell/base/sonidos.h — `Sonidos`, the ids of the game's sound effects.
//
// SoundManager::PlayEffect plays one on the main effect source, PlayEffectSecondary on the
// secondary one; which clip each id sounds is the scene's sound table (ClipObject).
#pragma once

namespace game {

enum class Sonidos : int {
    boton = 0,
    cargaCompleta = 1,
    explosion = 2,
    electrocucion = 3,
    estripado = 4,         // a target of the touch micro-game is squashed
    vfxAceleracion = 5,    // the new-round banner
    corteCable = 6,        // the don't-touch micro-game is lost
    limpiar = 7,           // a piece of the drag-out micro-game is flung
    vfxPerdida = 8,        // a micro-game is lost
    victoria = 9,          // a micro-game is won
    molino = 10,           // the turbine spins fast enough
    conteo = 11,           // the score counts up (secondary source)
    bombilloSeApaga = 12,  // a lamp goes out (secondary source)
    caidaBichito = 13,
    electrocucionBateria = 14,
};

}  // namespace game
