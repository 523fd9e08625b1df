// game/session/instruction.h — the shared explanation area that slides in, stays and slides out.
//
// The component of the session's `areaExplicacion`. Each showing restarts the slide from below
// the screen: `inoutDuration` seconds in along a smoothstep curve, `duration` seconds in view,
// the same slide out, then the area hides itself. Hiding it mid-slide stops the slide and parks
// it at `bottom`. A tap on the area skips the explanation.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/task.h"

namespace game {

class Games;

class Instruction : public engine::Component {
public:
    // Computes `center` and `bottom` from the screen size.
    void Awake() override;
    // Starts the slide ("GoInOut").
    void OnEnable() override;
    // Stops the slide and puts the area at `bottom`.
    void OnDisable() override;

    // The session hands its slide and stay durations before each explanation.
    void TiemposInstruccion(float inout, float wait);
    // The player tapped the area: play starts at once.
    void Click();

    float inoutDuration = 1.0f;
    float duration = 5.0f;
    // Scene setting: the session controller.
    Games* games = nullptr;
    // The in-view position (screen centre) and the parked one (half a screen below the bottom).
    engine::Vector3 center;
    engine::Vector3 bottom;

private:
    engine::Task GoInOut();
    engine::Task Slide(engine::Vector3 from, engine::Vector3 to);
};

// The smoothstep curve 3u² − 2u³ of u clamped to 0 … 1.
float SmoothStep01(float t);

}  // namespace game
