// game/shell/base/visibility_helpers.h — small components that chain visibility, attached to scene
// objects by the scene builders.
//
//   HideAt            hides its own object `time` seconds of game time after each showing
//   HideThis          while shown, keeps the objects of `toHide` hidden (shows them again after)
//   ShowThis/ShowThis_ while shown, keeps the objects of `toShow` shown (hides them after)
//
// DisableAnimation and AnimateText live in disable_animation.h.
// Every change goes through SetActiveSafe.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/task.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class HideAt : public engine::Component {
public:
    // Scene setting: seconds of game time before the object hides itself.
    float time = 0;

    void OnEnable() override;

private:
    engine::Task HideLater();
};

class HideThis : public engine::Component {
public:
    std::vector<engine::GameObject*> toHide;

    void OnEnable() override;
    void OnDisable() override;
};

class ShowThis : public engine::Component {
public:
    std::vector<engine::GameObject*> toShow;

    void OnEnable() override;
    void OnDisable() override;
};

// The same as ShowThis; the scenes use both names.
class ShowThis_ : public ShowThis {};

}  // namespace game
