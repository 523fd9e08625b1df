// game/microgames/touch_game.h — the touch micro-game: squash the enemies before they get away.
//
// A fixed number of enemies, copied once from the templates in Load and reused on every play,
// appear one after another over the first half of the time limit. Each squash fills the energy
// meter by an equal share, so squashing all of them wins. Two movement modes: horizontal
// (enemies cross the screen and wrap around) or target mode (they rise from the lower sides
// and walk to a target point; one that arrives loses the micro-game). With neither, enemies
// appear in the middle and stand still.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/render/sprite.h"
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
class Games;
class Touchable;

class TouchGame : public engine::Component, public IGameBehaviour {
public:
    int totalNumOfEnemies = 15;
    /// Scene setting: the templates; each piece is copied from one drawn at random.
    std::vector<engine::Template> enemysRef;
    float enemyInitialMinSpeed = 1.5f;
    float enemyInitialMaxSpeed = 3.5f;
    /// Scene setting, may be empty: each enemy's normal sprite is drawn from it.
    std::vector<engine::SpritePtr> enemySprites;
    /// Scene setting: horizontal mode.
    bool enemiesMoveDefaultLeftRightFromThere = false;
    /// Scene setting: target points; not empty selects target mode when horizontal mode is off.
    std::vector<engine::GameObject*> enemiesMoveToTargetsFromDown;
    /// Scene setting: hide the enemies as soon as the micro-game ends.
    bool deleteEnemiesBeforeAnimation = false;
    /// Scene setting: the session controller.
    Games* game = nullptr;

    TouchGame();

    // The contract: Load reads the camera's bounds and copies the enemies; RoundTime shows one
    // every time × 0.5 / totalNumOfEnemies seconds; SetSpeed replaces the speed range;
    // GameEnded hides the enemies when deleteEnemiesBeforeAnimation is set.
    void Load() override;
    void RoundTime(float time) override;
    void SetSpeed(float min, float max) override;
    void GameEnded() override;
    /// Copies the enemies from the templates (called by Load).
    void LoadEnemies();

    void OnEnable() override;
    void OnDisable() override;

    /// The enemies, by index (empty before Load or without templates).
    const std::vector<Touchable*>& Enemies() const { return enemiesTouchables; }
    int CurrentNumOfEnemies() const { return currentNumOfEnemies; }

private:
    void ShowNextEnemy();
    void HideEnemies();

    int currentNumOfEnemies = 0;
    bool startRight = false;
    AutoMoveRight right;
    AutoMoveLeft left;
    AutoMoveToPoint toPoint;
    float height = 0.0f;
    float width = 0.0f;
    engine::Vector2 boundsMin;
    engine::Vector2 boundsMax;
    CollidersEnabler* collidersEnabler = nullptr;
    std::vector<engine::SpriteRenderer*> enemiesRenderers;
    std::vector<Touchable*> enemiesTouchables;
    std::vector<engine::Collider2D*> enemiesColliders;
    engine::Camera* mainCamera = nullptr;
};

}  // namespace game
