// game/microgames/touchable_lose.h — a sensitive object of the don't-touch micro-game.
//
// While the micro-game's colliders are enabled (its object is not on "Ignore Raycast"), a touch
// on the object or a change of the device's acceleration by more than
// `umbralPerderPorMovimiento` on any axis plays the cable-cut sound and loses the micro-game.
// The reference reading is taken in the first frame of watching, so each return from the
// explanation or a pause takes a fresh one.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/input/input.h"

namespace engine {
class Collider2D;
}

namespace game {

class Games;

class TouchableLose : public engine::Component, public engine::TouchReceiver {
public:
    /// Largest allowed change of the acceleration on any axis, in units of gravity.
    float umbralPerderPorMovimiento = 0.025f;
    /// Scene setting: the session controller.
    Games* game = nullptr;

    void GameEnded() {}

    bool Watching() const { return first; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnTouchDown() override;

private:
    void Lose();

    engine::Vector3 initial;
    bool first = false;
    engine::Collider2D* col = nullptr;
};

}  // namespace game
