/*
 * Counts two score labels in opposite directions over a fixed time, one down to zero and the other
 * up to the new total. Each frame derives both values from the same eased progress, rounds them
 * and writes them as whole numbers.
 */
#include "game/session/win.h"

#include <cmath>
#include <cstdio>

#include "engine/core/runtime.h"
#include "game/session/instruction.h"
#include "game/shell/base/sound_manager.h"

namespace game {

float RoundHalfEven(float value) {
    const float lower = std::floor(value);
    const float diff = value - lower;
    if (diff < 0.5f) return lower;
    if (diff > 0.5f) return lower + 1.0f;
    // Reached only when the fraction is exactly one half; it also holds below zero, where -1.5 has
    // the floor -2 and stays -2.
    return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

void Win::Write(engine::Text* label, std::string& builder, float value) {
    if (label == nullptr) return;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.0f", static_cast<double>(value));
    builder.assign(digits);
    label->text = builder;
}

engine::Task Win::PonerPuntajeJuego(float puntajeParcial, float puntajeTotal,
                                    engine::Wait initialDelay, float duration) {
    tParcial.clear();
    tTotal.clear();
    // puntajeTotal already includes the points just won: with 100 won and a total of 500, the
    // labels start at 100 and 400 and read 50 and 450 halfway.
    const float totalBefore = puntajeTotal - puntajeParcial;
    Write(parcial, tParcial, puntajeParcial);
    Write(total, tTotal, totalBefore);
    co_await initialDelay;
    if (SoundManager::inst != nullptr) SoundManager::inst->PlayEffectSecondary(Sonidos::conteo);
    float t = 0.0f;
    do {
        t += engine::Time::DeltaTime() / duration;
        const float s = SmoothStep01(t);
        Write(parcial, tParcial, RoundHalfEven(puntajeParcial * (1.0f - s)));
        Write(total, tTotal, RoundHalfEven(totalBefore * (1.0f - s) + puntajeTotal * s));
        co_await engine::NextFrame();
    } while (t <= 1.0f);
}

}  // namespace game
