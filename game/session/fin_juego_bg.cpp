/*
 * Relights everything for a new game, then puts out one lamp per lost life in a timed task; the
 * light's alpha carries over from one loss to the next.
 */
#include "game/session/fin_juego_bg.h"

#include "engine/base/log.h"
#include "engine/core/game_object.h"

namespace game {

void FinJuegoBG::RestartLights() {
    for (std::size_t i = 0; i < lampForLifes.size(); ++i) {
        engine::SetActiveSafe(lampForLifes[i], true);
        if (i < sRlampForLifes.size() && sRlampForLifes[i]) sRlampForLifes[i]->color = highAlpha;
    }
    if (sRLuz != nullptr) sRLuz->color = highAlpha;
}

engine::Task FinJuegoBG::RestingLifes(int lifes, float timeForFeedback) {
    co_await engine::Wait(timeForFeedback / 5.0f);
    const auto index = static_cast<std::size_t>(lifes);
    if (lifes < 0 || index >= lampForLifes.size() || index >= sRlampForLifes.size()) {
        engine::Log::Info("error: there are not enough lamps for the current number of lifes");
        co_return;
    }
    const float lightAlpha = sRLuz != nullptr ? sRLuz->color.a : 1.0f;
    // With three lamps and two lives left, lamp 2 blinks: odd steps dim the light to 2/3, even
    // steps bring back the alpha it had on entry, and the line after the loop leaves it at 2/3.
    const engine::Color newAlpha{
        1.0f, 1.0f, 1.0f, static_cast<float>(lifes) / static_cast<float>(lampForLifes.size())};
    const engine::Color oldAlpha{1.0f, 1.0f, 1.0f, lightAlpha};
    engine::SpriteRenderer* lamp = sRlampForLifes[index];
    for (int step = 1; step <= 6; ++step) {
        const bool dark = step % 2 == 1;
        if (lamp != nullptr) lamp->color = dark ? lowAlpha : highAlpha;
        if (sRLuz != nullptr) sRLuz->color = dark ? newAlpha : oldAlpha;
        co_await engine::Wait(timeForFeedback / 36.0f);
    }
    engine::SetActiveSafe(lampForLifes[index], false);
    if (sRLuz != nullptr) sRLuz->color = newAlpha;
}

}  // namespace game
