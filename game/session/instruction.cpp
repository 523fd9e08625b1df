/*
 * Slides an area in from below the screen, holds it and slides it out, as one task tied to the
 * component being enabled. Enabling starts the task and disabling stops it by name, so both places
 * must use the same string. Awake supplies the two end points that the slides run between.
 */
#include "game/session/instruction.h"

#include <algorithm>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/screen.h"
#include "game/session/games.h"

namespace game {

float SmoothStep01(float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

void Instruction::Awake() {
    const float width = static_cast<float>(engine::Screen::Width());
    const float height = static_cast<float>(engine::Screen::Height());
    center = engine::Vector3{width * 0.5f, height * 0.5f, 0.0f};
    // On a screen 1080 high, center is at 540 and bottom at -540, one full screen height apart.
    bottom = engine::Vector3{width * 0.5f, -height * 0.5f, 0.0f};
}

void Instruction::OnEnable() {
    StartTask(GoInOut(), "GoInOut");
}

void Instruction::OnDisable() {
    StopTask("GoInOut");
    transform().SetPosition(bottom);
}

void Instruction::TiemposInstruccion(float inout, float wait) {
    inoutDuration = inout;
    duration = wait;
}

void Instruction::Click() {
    ENGINE_ASSERT(games != nullptr, "Instruction needs its games field set by the scene");
    games->PararExplicacion();
}

engine::Task Instruction::Slide(engine::Vector3 from, engine::Vector3 to) {
    float t = 0.0f;
    // The first step is taken in the frame the slide starts.
    do {
        t += engine::Time::DeltaTime() / inoutDuration;
        // t can overshoot 1, and the clamp then puts the last step exactly on the target: steps of
        // 0.4 give s = 0.352, 0.896 and 1.
        const float s = SmoothStep01(t);
        transform().SetPosition(from + (to - from) * s);
        co_await engine::NextFrame();
    } while (t <= 1.0f);
}

engine::Task Instruction::GoInOut() {
    transform().SetPosition(bottom);
    co_await Slide(bottom, center);
    co_await engine::Wait(duration);
    co_await Slide(center, bottom);
    engine::SetActiveSafe(&gameObject(), false);
}

}  // namespace game
