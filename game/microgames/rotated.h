// game/microgames/rotated.h — the wind turbine of the rotation micro-game.
//
// A swipe that begins on the turbine grabs it; while the finger is down every physics step
// pushes the turbine at the finger's position with the last movement of the finger (so holding
// the finger still keeps pushing). During a play the turbine's angular speed is checked
// `roundTimeChecksForPoints` times; every check strictly above the threshold, in either
// direction, plays the turbine sound and adds to the energy meter. The threshold grows by
// `minPointsMultiplierPerRound` at every start within a game (104, 135.2, 175.76 … with the
// defaults); the first start of each game, in its first round, grows it from the scene's value
// again, so a long sitting never makes the turbine unwinnable. Each appearance starts the
// turbine at rest.
#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Camera;
class Rigidbody2D;
}  // namespace engine

namespace game {

class Games;

class Rotated : public engine::Component {
public:
    /// From pixels of finger movement to impulse.
    float touchForce = 0.1f;
    /// Threshold of angular speed, degrees per second (raised before every play; the value at
    /// the first play is the scene's value, from which every game starts).
    float minAngularSpeedForPoints = 80.0f;
    float minPointsMultiplierPerRound = 1.3f;
    /// Checks per play; the last falls at the end of the time limit.
    float roundTimeChecksForPoints = 25.0f;
    /// Scene setting: the session controller.
    Games* games = nullptr;

    Rotated();

    /// Starts the checks of a play whose time limit is `time` seconds.
    void RoundTime(float time);

    bool Touched() const { return touched; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    void CheckRotation();
    engine::Vector3 ScreenToWorld(engine::Vector2 screen) const;

    engine::Rigidbody2D* rb = nullptr;
    engine::Vector2 startPos;
    engine::Vector2 lastPos;
    engine::Vector2 direction;
    bool touched = false;
    engine::Camera* mainCamera = nullptr;
    // `minAngularSpeedForPoints` as the scene set it, kept at the first play.
    std::optional<float> sceneMinAngularSpeed;
};

}  // namespace game
