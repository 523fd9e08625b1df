// game/scenes/gesture_hint.h — the shown hints of the micro-games' explanations: a hand (and a
// touch ring or a "do not" sign) that plays the gesture a micro-game asks for, over the play
// area, while its explanation is on screen.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace game {

struct SessionScene;

// Moves its widget along a loop of keys while it is shown: where it is (canvas units from its
// anchor), its size and its opacity, each eased linearly between keys. It starts at the first
// key every time it is shown, and stands still while the game is paused.
class GestureHint : public engine::Component {
public:
    struct Key {
        float time = 0;  // seconds from the loop's start, ascending; the last one ends the loop
        engine::Vector2 at;
        float scale = 1.0f;
        float alpha = 1.0f;
    };
    std::vector<Key> keys;

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();
    float time_ = 0;
};

// Builds one hint per micro-game of the session under its explanation area
// (`areaExplicacion/pistaToca`, `pistaArrastra`, `pistaGira`, `pistaNoToques`) and hands each
// to its micro-game's explanation, which shows it with the explanation's texts.
void BuildGestureHints(SessionScene& session);

}  // namespace game
