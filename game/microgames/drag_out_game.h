// game/microgames/drag_out_game.h — the drag-out micro-game: clear the objects off the screen.
//
// The objects, copied once from the templates in Load and reused on every play, appear inside
// the play area over the first half of the time limit (or almost at once). The player drags or
// flicks them off the screen; each removed one adds to the energy meter, and once every object
// of the play has been shown and removed the micro-game is won. In rising mode the objects come
// up from the bottom edge and walk to target points; one that arrives loses.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "game/microgames/auto_movement.h"
#include "game/session/i_game_behaviour.h"

namespace engine {
class Camera;
class Collider2D;
class GameObject;
class SpriteRenderer;
}  // namespace engine

namespace game {

class CollidersEnabler;
class Dragged;
class Games;

class DragOutGame : public engine::Component, public IGameBehaviour {
public:
    /// Scene setting: objects per play.
    int totalNumOfEnemies = 0;
    /// Scene setting: target points of the rising mode.
    std::vector<engine::GameObject*> targets;
    /// Scene setting: show the objects almost at once.
    bool createEnemiesVeryFast = false;
    /// Scene setting: the templates; each object is copied from one drawn at random.
    std::vector<engine::Template> enemyRefs;
    /// Scene setting, may be absent: its world bounds are the play area.
    engine::SpriteRenderer* areaForEnemyCreation = nullptr;
    /// Scene setting: rising mode.
    bool enemiesMoveFromDown = false;
    /// Scene setting: the session controller.
    Games* game = nullptr;

    DragOutGame();

    // The contract: Load reads the camera's bounds and copies the objects; RoundTime shows one
    // every time × 0.5 / totalNumOfEnemies seconds (or almost at once); SetSpeed sets the
    // rising speed range; GameEnded hides the objects.
    void Load() override;
    void RoundTime(float time) override;
    void SetSpeed(float min, float max) override;
    void GameEnded() override;
    /// Copies the objects from the templates (called by Load).
    void LoadEnemies();

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    /// The objects, by index (empty before Load or without templates).
    const std::vector<Dragged*>& Pieces() const { return enemiesDrags; }
    bool AllEnemiesCreated() const { return allEnemiesCreated; }

private:
    void ShowNextEnemy();
    void HideEnemies();

    int currentNumOfEnemies = 0;
    int target = 0;
    bool allEnemiesCreated = false;
    bool allEnemiesDown = false;
    float minSpeed = 1.0f;
    float maxSpeed = 2.0f;
    float height = 0.0f;
    float width = 0.0f;
    engine::Vector2 boundsMin;
    engine::Vector2 boundsMax;
    AutoMoveToPoint toPoint;
    CollidersEnabler* collidersEnabler = nullptr;
    std::vector<engine::SpriteRenderer*> enemiesRenderers;
    std::vector<Dragged*> enemiesDrags;
    std::vector<engine::Collider2D*> enemiesColliders;
    engine::Camera* mainCamera = nullptr;
};

}  // namespace game
