// game/microgames/dragged.h — one object of the drag-out micro-game.
//
// The first finger grabs the object when it goes down on it (objects on "Ignore Raycast" are
// not found), drags its centre under the finger, and on release flicks it with an impulse in
// screen pixels: the finger's last movement of this grab, so the object goes the way the
// finger went, and nowhere after a grab without movement (a tap). Inside the play area the object
// slows down by its own drag; once entirely outside it the drag is off and its speed doubles at
// every physics step, so it leaves the screen at once; entirely off screen it is removed
// ("ShouldAddEnergy" up the hierarchy) and hidden. Coming back inside the play area restores the
// drag it had before, and so does being shown again, which also starts the object at rest and
// unheld. In rising mode it walks to its target, and arriving there sends "LostGame" up the
// hierarchy. Objects tagged "enemy_destroyable" pass through each other from their first contact
// on.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/collider_2d.h"

namespace engine {
class Camera;
class Rigidbody2D;
class SpriteRenderer;
}  // namespace engine

namespace game {

class AutoMovement;
class Games;

class Dragged : public engine::Component, public engine::CollisionReceiver {
public:
    /// Target point in rising mode (world x, y).
    engine::Vector2 target;
    /// Walking speed in rising mode.
    float speed = 0.0f;
    bool moveToTarget = false;
    /// Scene setting: a flick plays the cleaning sound.
    bool limpiable = false;
    Games* game = nullptr;

    /// Sets the movement strategy (shared, owned by the micro-game); null stands still.
    void setMovementType(const AutoMovement* value) { movement = value; }
    /// Bounds handed to the movement strategy.
    void SetBounds(engine::Vector2 min, engine::Vector2 max);
    /// Sets the play area: outside it the object loses its drag and speeds away.
    void IgnoreFrictionBounds(engine::Vector2 min, engine::Vector2 max);
    /// Removes the object: tells the session and hides it.
    void DestroyEnemy();
    /// True when the sprite lies entirely outside the play area.
    bool OnBorderOfScreen() const;
    /// True when the sprite lies entirely off screen.
    bool IsOutOfScreen() const;

    bool Touched() const { return touched; }
    engine::Vector2 LastPos() const { return lastPos; }
    // The finger's position before its last movement in this grab.
    engine::Vector2 PrevLastPos() const { return prevLastPos; }

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

private:
    // True when the sprite's box lies entirely outside the rectangle.
    bool OutsideOf(engine::Vector2 min, engine::Vector2 max) const;
    engine::Vector3 ScreenToWorld(engine::Vector2 screen, float depth) const;

    engine::Rigidbody2D* rb = nullptr;
    engine::Vector2 endPos;
    engine::Vector2 prevLastPos;
    engine::Vector2 lastPos;
    engine::SpriteRenderer* sR = nullptr;
    bool directionChosen = false;
    bool touched = false;
    engine::Vector2 boundsMin;
    engine::Vector2 boundsMax;
    engine::Vector2 boundsFrictionMin;
    engine::Vector2 boundsFrictionMax;
    const AutoMovement* movement = nullptr;
    float savedDrag = 0.0f;
    bool outsideArea = false;  // the drag is off and savedDrag holds the one to restore
    engine::Camera* mainCamera = nullptr;
};

}  // namespace game
