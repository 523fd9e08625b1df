/*
 * Switches a micro-game between its playing look and its losing animation. Awake looks up the
 * animators, the camera and the touch switch once, and the other methods work on those pointers,
 * skipping the ones that are null. DisplayAnimation sets up the losing look and schedules the stop
 * of the animators. The playing look returns only through OnDisable and OnEnable, so the object
 * has to be hidden between two plays.
 */
#include "game/session/lose_animation.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"
#include "game/session/colliders_enabler.h"

namespace game {

void LoseAnimation::Awake() {
    // The name must match the one DisplayAnimation passes to Invoke, which finds the call by this
    // string.
    RegisterCall("StopAnim", [this] { StopAnim(); });
    setearInstancias();
}

void LoseAnimation::setearInstancias() {
    if (obj != nullptr) animator = obj->GetComponent<engine::Animator>();
    collEnabler = gameObject().GetComponent<CollidersEnabler>();
    if (secondObj != nullptr) secondAnimator = secondObj->GetComponent<engine::Animator>();
    // With several children tagged "deathCam", the last one counts.
    for (engine::GameObject* child : gameObject().Children()) {
        if (child->Tag() == "deathCam") {
            deathCam = child;
            deathCamAnim = child->GetComponent<engine::Animator>();
        }
    }
}

float LoseAnimation::DisplayAnimation() {
    if (collEnabler != nullptr) collEnabler->EnableColliders(false);
    ActivarCamara(true);
    // Touches are already off and the camera is already shown here, so a micro-game without an
    // animated object still gets both, and OnDisable undoes them.
    if (obj == nullptr) return 0.0f;
    StopAnim();
    if (animator != nullptr) {
        animator->SetEnabled(true);
        animator->Play(0);
    }
    if (secondAnimator != nullptr) {
        engine::Log::Detail("DisplayAnimation +   secondAnimator != null");
        secondAnimator->SetEnabled(true);
        secondAnimator->Play(0);
    }
    ActivarObjetosAnimados(true);
    ShowHiddenOnAnim(false);
    const float length =
        animator != nullptr ? animator->GetCurrentAnimatorStateInfo(0).length : 0.0f;
    // Only the animators stop after this delay; the camera and the animated objects stay shown
    // until the component is disabled. Without an animator the delay is 0.
    Invoke("StopAnim", length);
    return length;
}

void LoseAnimation::StopAnim() {
    if (obj != nullptr && animator != nullptr) animator->Stop();
    if (secondObj != nullptr && secondAnimator != nullptr) secondAnimator->Stop();
}

void LoseAnimation::ActivarObjetosAnimados(bool b) {
    if (obj != nullptr) {
        engine::SetActiveSafe(obj, b);
        // Overrides the line before it, so with this setting the object ends up shown even when b
        // is false.
        if (noEsconderObjAlNoAnimar) engine::SetActiveSafe(obj, true);
    }
    if (secondObj != nullptr) engine::SetActiveSafe(secondObj, b);
}

void LoseAnimation::ShowHiddenOnAnim(bool b) {
    for (engine::GameObject* hidden : hideObjsOnAnim) {
        if (hidden != nullptr) engine::SetActiveSafe(hidden, b);
    }
}

void LoseAnimation::OcultarObjetosHideOnDisable(bool b) {
    for (engine::GameObject* shownWhilePlaying : hideOnDisable) {
        // The flag is inverted compared with ShowHiddenOnAnim: true hides the listed objects,
        // false shows them.
        if (shownWhilePlaying != nullptr) engine::SetActiveSafe(shownWhilePlaying, !b);
    }
}

void LoseAnimation::ActivarCamara(bool activar) {
    if (deathCam == nullptr) return;
    if (deathCamAnim != nullptr) deathCamAnim->Play(0);
    engine::SetActiveSafe(deathCam, activar);
}

void LoseAnimation::OnEnable() {
    ShowHiddenOnAnim(true);
    ActivarObjetosAnimados(false);
    OcultarObjetosHideOnDisable(false);
}

void LoseAnimation::OnDisable() {
    for (engine::Animator* each : {animator, secondAnimator}) {
        if (each == nullptr) continue;
        // Rewinds to the start before disabling, so the next showing does not begin on the final
        // pose.
        each->Play(0);
        each->SetEnabled(false);
    }
    ActivarCamara(false);
    ActivarObjetosAnimados(false);
    ShowHiddenOnAnim(true);
    OcultarObjetosHideOnDisable(true);
    if (collEnabler != nullptr) collEnabler->EnableColliders(true);
}

}  // namespace game
