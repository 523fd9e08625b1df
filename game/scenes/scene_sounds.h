// game/scenes/scene_sounds.h — the effects the scenes play through `PlaySound` lists: a button's
// press, a micro-game's losing animation, the start of a game.
//
// A `PlaySound` plays its list once through and then only warns; the scenes' lists are armed
// again each time their object hides, so every showing plays its effect.
#pragma once

#include <vector>

#include "game/shell/base/sonidos.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace game {

// Each showing of `object` plays the next of `sounds`, from the first again after each hiding.
void PlayWhenShown(engine::GameObject& object, std::vector<Sonidos> sounds);

// A press of `button` sounds `boton` (through one shared sound object of the button's scene,
// shown anew for each press, so the press sounds even when it hides the button's screen).
void SoundOnPress(engine::Button& button);

}  // namespace game
