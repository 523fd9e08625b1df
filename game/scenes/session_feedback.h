// game/scenes/session_feedback.h — the moments of play, drawn: a squash burst and a short shake
// of the world's picture where an enemy is crushed, a "+N" rising where a won micro-game's
// points arrive and popping beside the bar's score when the bar shows them, the energy meter
// beating as it fills, the micro-game's verb flashed as it starts without an explanation, and
// the time meter beating, with a soft tick, through its last two seconds.
//
// Everything here only draws: the shake moves the main camera's picture (`Camera::drawShift`),
// never the camera, so touches, bounds and the pieces' paths stay as they are; nothing reports
// back to the session. The shake follows the player's effects setting, as the buzz does. All of
// it runs in game time, so a pause holds it, and hiding the session's panels puts it away.
#pragma once

#include <array>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/session/game_feedback.h"

namespace engine {
class SpriteRenderer;
class Text;
}  // namespace engine

namespace game {

struct SessionScene;

class SessionFeedback : public engine::Component, public GameFeedback {
public:
    void EnemyCrushed(engine::Vector3 world) override;
    void PointsEarned(int points) override;
    void EnergyAdded(float value) override;
    void PlayStarted(const std::string& verbo) override;
    void TimeLeft(float seconds) override;
    void ScoreShown(int total) override;

    // Seconds each moment lasts.
    float burstTime = 0.35f;
    float shakeTime = 0.22f;
    float risingTime = 1.2f;
    float pulseTime = 0.3f;
    float verbTime = 0.6f;
    // The time meter's last seconds: it beats through them and ticks at each whole second.
    float lastSeconds = 2.0f;
    // The shake's reach, as a share of the screen's height.
    float shakeReach = 0.008f;

    // Scene references, set by AddSessionFeedback.
    engine::Text* masPuntos = nullptr;
    engine::GameObject* meter = nullptr;
    engine::Text* verbo = nullptr;
    engine::GameObject* timeMeter = nullptr;
    engine::Text* masPuntosBarra = nullptr;
    static constexpr int BURSTS = 4;
    std::array<engine::GameObject*, BURSTS> bursts{};

    // True while the world's picture is shaken (for tests).
    bool Shaking() const { return shakeLeft_ > 0; }

protected:
    void Update() override;
    void OnDisable() override;

private:
    void StopShake();

    std::array<float, BURSTS> burstAge_{};
    int nextBurst_ = 0;
    float shakeLeft_ = 0;
    float risingAge_ = -1;
    float pulseAge_ = -1;
    float verbAge_ = -1;
    float popAge_ = -1;
    bool popPending_ = false;
    int shownTotal_ = -1;    // the score the bar showed last (-1: a new game)
    int lastTick_ = 0;       // the whole second left last ticked at (0: none)
    bool hurrying_ = false;  // the time meter is in its last seconds
};

// Adds the feedback to the session: the "+N" labels (`sessionPanels/masPuntos`, and
// `generalPanel/masPuntosBarra` beside the bar's score), the verb (`sessionPanels/verbo`), a few
// squash bursts and the listener on `sessionPanels`, wired to `Games::feedback`.
SessionFeedback& AddSessionFeedback(SessionScene& session);

}  // namespace game
