// game/shell/base/disable_animation.h — DisableAnimation switches its object's animator off each
// time the object is shown, so the object shows without playing its animation; AnimateText only
// carries a list of texts for the scenes.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Animator;
}  // namespace engine

namespace game {

class DisableAnimation : public engine::Component {
public:
    // The object's own animator, fetched when the component is created.
    engine::Animator* anim = nullptr;

    void Awake() override;
    void OnEnable() override;
};

class AnimateText : public engine::Component {
public:
    std::vector<std::string> toLoop;
};

}  // namespace game
