// game/session/fin_juego_bg.h — the lamps-and-light background that shows the lives left.
//
// One lamp per life and a light whose alpha follows the lives left. When a life is lost its lamp
// blinks three times and goes out, and the light dims to lives / lamps.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/task.h"
#include "engine/render/sprite_renderer.h"

namespace game {

class FinJuegoBG : public engine::Component {
public:
    // Every lamp shown and lit, the light at full alpha (start of every game).
    void RestartLights();
    // A timed task: `lifes` is the lives left, so also the index of the lamp just lost. After
    // `timeForFeedback` / 5 the lamp blinks in six steps of `timeForFeedback` / 36, then hides.
    engine::Task RestingLifes(int lifes, float timeForFeedback);

    // Scene settings: the lamps (index 0 first), their sprites in the same order, and the light.
    std::vector<engine::GameObject*> lampForLifes;
    std::vector<engine::SpriteRenderer*> sRlampForLifes;
    engine::SpriteRenderer* sRLuz = nullptr;

private:
    const engine::Color lowAlpha{1.0f, 1.0f, 1.0f, 0.1f};
    const engine::Color highAlpha{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace game
