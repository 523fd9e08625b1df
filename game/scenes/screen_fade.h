// game/scenes/screen_fade.h — screens change with a short fade instead of a cut.
//
// The switch itself stays immediate (the controller shows the new screen and hides the old one
// in the same frame, and scripts may press the new screen's buttons at once); only the look
// follows: a veil over the new screen, in the colour under it, clears in a quarter of a second
// of clock time (a paused game's panels fade as well). The veil takes no touches.
#pragma once

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace game {

// Fades `screen` in each time it is shown, from `colour` (its backdrop, or its card's colour
// for a page on a card: the veil then takes the card's rounded shape). Call it after the
// screen's content is built: the veil is drawn over everything the screen holds then.
// With `first` false the first showing (the scene's first screen at start-up) only appears.
void FadeInWhenShown(engine::GameObject& screen, engine::Color colour, bool rounded = false,
                     bool first = true);

}  // namespace game
