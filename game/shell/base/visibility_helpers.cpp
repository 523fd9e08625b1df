/*
 * Switches listed objects when a component is enabled or disabled, or its own object after a wait.
 */
#include "game/shell/base/visibility_helpers.h"

#include "engine/core/game_object.h"

namespace game {

void HideAt::OnEnable() {
    StartTask(HideLater());
}

engine::Task HideAt::HideLater() {
    co_await engine::Wait(time);
    engine::SetActiveSafe(&gameObject(), false);
}

void HideThis::OnEnable() {
    for (engine::GameObject* o : toHide)
        engine::SetActiveSafe(o, false);
}

// No earlier state is kept: each listed object is shown, even one that was already hidden before
// OnEnable.
void HideThis::OnDisable() {
    for (engine::GameObject* o : toHide)
        engine::SetActiveSafe(o, true);
}

void ShowThis::OnEnable() {
    for (engine::GameObject* o : toShow)
        engine::SetActiveSafe(o, true);
}

void ShowThis::OnDisable() {
    for (engine::GameObject* o : toShow)
        engine::SetActiveSafe(o, false);
}

}  // namespace game
