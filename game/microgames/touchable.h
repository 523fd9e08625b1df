// game/microgames/touchable.h — one enemy of the touch micro-game.
//
// The enemy moves by the strategy its micro-game gives it, once per frame. A touch that begins
// on its collider squashes it: it adds its share to the energy meter, plays the squash sound
// and changes its look (the squashed sprite, or invisible), and from then on neither moves,
// reacts nor loses the micro-game until it is placed again. In target mode an enemy that
// reaches its target loses the micro-game. An enemy without a strategy stands still.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/render/sprite.h"

namespace engine {
class Animator;
class SpriteRenderer;
}  // namespace engine

namespace game {

class AutoMovement;
class Games;

class Touchable : public engine::Component, public engine::TouchReceiver {
public:
    /// Scene setting: the normal look.
    engine::SpritePtr sprite;
    /// Scene setting, may be absent: the squashed look.
    engine::SpritePtr spriteDestroyed;
    float spriteDestroyedScale = 0.33f;
    /// World units per second.
    float speed = 0.0f;
    /// Target point in target mode (local space of the micro-game).
    engine::Vector2 target;
    bool moveToTarget = false;
    /// One squash adds 1 / totalEnemies to the energy meter.
    int totalEnemies = 1;
    Games* game = nullptr;
    /// Local scale (x, y) when the component was created.
    engine::Vector2 initialScale;

    /// Sets the movement strategy (shared, owned by the micro-game); null stands still.
    void setMovementType(const AutoMovement* value) { movement = value; }
    /// Restores the normal look: sprite, opaque colour, recorded scale, animator, children.
    void ResetAspect();
    /// Stores the wrap rectangle and makes the enemy alive again.
    void SetBounds(engine::Vector2 min, engine::Vector2 max);
    /// Squashes the enemy.
    void DestroyEnemy();

    bool Killed() const { return killed; }

    void Awake() override;
    void Update() override;
    void OnTouchDown() override;

private:
    void Fetch();

    bool fetched = false;
    engine::SpriteRenderer* spriteRenderer = nullptr;
    engine::Animator* animator = nullptr;
    bool killed = false;
    engine::Vector2 boundsMin;
    engine::Vector2 boundsMax;
    const AutoMovement* movement = nullptr;
};

}  // namespace game
