/*
 * Reads three consent toggles and lets the accept button work once one of them is on; a missing
 * toggle counts as off.
 */
#include "game/account/popup_terminos_y_condiciones.h"

#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/shell/base/button_util.h"

namespace game {

namespace {
bool IsOn(const engine::Toggle* t) {
    return t && t->IsOn();
}
}  // namespace

void PopupTerminosYCondiciones::Awake() {
    if (btnAceptar) btnAceptarImage = btnAceptar->gameObject().GetComponent<engine::Image>();
}

bool PopupTerminosYCondiciones::AcceptsInfoBrillora() const {
    // With toggleInfoBrillora and toggleNada both on, the answer is false.
    return IsOn(toggleInfoBrillora) && !IsOn(toggleNada);
}

bool PopupTerminosYCondiciones::AcceptsInfoCorvana() const {
    return IsOn(toggleInfoCorvana) && !IsOn(toggleNada);
}

void PopupTerminosYCondiciones::CheckToggles(bool /*valueChanged*/) {
    // toggleNada counts too: refusing all news is a valid choice, and the dialog can be accepted
    // with it.
    DisableBtn(IsOn(toggleInfoBrillora) || IsOn(toggleInfoCorvana) || IsOn(toggleNada));
}

void PopupTerminosYCondiciones::DisableBtn(bool d) {
    ButtonUtil::VisuallyEnableButton(btnAceptar, btnAceptarImage, d);
}

}  // namespace game
