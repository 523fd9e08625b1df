// game/session/lose_animation.h — a micro-game's own losing animation.
//
// One per micro-game, on its object. `DisplayAnimation` switches touches off, shows the close-up
// camera (the direct child tagged "deathCam") and the animated objects, hides the objects listed
// for the animation, plays it and answers how long it lasts. Hiding the micro-game puts
// everything back: animators rewound and disabled, camera and animated objects hidden, listed
// objects shown again, touches on.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/render/animator.h"

namespace game {

class CollidersEnabler;

class LoseAnimation : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Plays the losing animation; returns its length in seconds (0 without `obj`).
    float DisplayAnimation();

    // Scene settings.
    engine::GameObject* obj = nullptr;     // the animated object; absent: no losing animation
    bool noEsconderObjAlNoAnimar = false;  // `obj` stays shown outside the animation too
    engine::GameObject* secondObj = nullptr;
    std::vector<engine::GameObject*> hideObjsOnAnim;
    std::vector<engine::GameObject*> hideOnDisable;

    // Found when the component is created.
    engine::Animator* animator = nullptr;
    engine::Animator* secondAnimator = nullptr;
    CollidersEnabler* collEnabler = nullptr;
    engine::GameObject* deathCam = nullptr;
    engine::Animator* deathCamAnim = nullptr;

private:
    void setearInstancias();
    void ActivarObjetosAnimados(bool b);
    void OcultarObjetosHideOnDisable(bool b);
    void ActivarCamara(bool activar);
    void StopAnim();
    void ShowHiddenOnAnim(bool b);
};

}  // namespace game
