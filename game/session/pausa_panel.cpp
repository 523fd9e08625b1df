/*
 * Copies the given text into the score label, if set.
 */
#include "game/session/pausa_panel.h"

namespace game {

void Pausa_panel::PonerPuntaje(const std::string& texto) {
    if (textopuntaje != nullptr) textopuntaje->text = texto;
}

}  // namespace game
