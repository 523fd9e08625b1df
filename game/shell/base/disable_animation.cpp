/*
 * OnEnable relies on the pointer cached by Awake and does nothing when there is no animator.
 */
#include "game/shell/base/disable_animation.h"

#include "engine/core/game_object.h"
#include "engine/render/animator.h"

namespace game {

void DisableAnimation::Awake() {
    anim = gameObject().GetComponent<engine::Animator>();
}

void DisableAnimation::OnEnable() {
    if (anim) anim->SetEnabled(false);
}

}  // namespace game
