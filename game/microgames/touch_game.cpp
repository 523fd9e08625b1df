/*
 * Shows a prepared set of enemies one at a time. Load copies them hidden into three parallel
 * vectors, RoundTime starts a timer, and each tick ShowNextEnemy places and activates the one at
 * currentNumOfEnemies. OnEnable rewinds that counter, and SetSpeed has to come before an enemy is
 * shown to affect it. HideEnemies stops the timer and puts the enemies away for the next play.
 */
#include "game/microgames/touch_game.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/microgames/camera_extensions.h"
#include "game/microgames/play_area.h"
#include "game/microgames/touchable.h"
#include "game/session/colliders_enabler.h"
#include "game/session/games.h"

namespace game {
namespace {
constexpr const char* ENEMY_TAG = "enemy_destroyable";

}  // namespace

TouchGame::TouchGame() {
    // The timer calls below refer to the method by this exact name.
    RegisterCall("ShowNextEnemy", [this] { ShowNextEnemy(); });
}

// The controller must be settled before LoadEnemies, which hands it to every Touchable it finds.
void TouchGame::Load() {
    // A scene that leaves the controller unset means the session object above.
    if (game == nullptr) game = gameObject().GetComponentInParent<Games>();
    if (mainCamera == nullptr) mainCamera = engine::Camera::Main();
    if (mainCamera != nullptr) {
        boundsMin = CameraExtensions::BoundsMin(*mainCamera);
        boundsMax = CameraExtensions::BoundsMax(*mainCamera);
        const engine::Vector3 corner =
            mainCamera->ScreenToWorldPoint({static_cast<float>(engine::Screen::Width()),
                                            static_cast<float>(engine::Screen::Height()), 0.0f});
        // World coordinates of the screen's upper-right corner. ShowNextEnemy uses their negatives
        // for the opposite edges, which fits a camera centred on the origin.
        width = corner.x;
        height = corner.y;
    }
    collidersEnabler = gameObject().GetComponent<CollidersEnabler>();
    LoadEnemies();
}

void TouchGame::LoadEnemies() {
    // Without templates the vectors are left as they are; while they are empty, ShowNextEnemy does
    // nothing.
    if (enemysRef.empty()) return;
    // A negative count becomes zero, as a direct cast would turn it into a huge size.
    const std::size_t total =
        totalNumOfEnemies > 0 ? static_cast<std::size_t>(totalNumOfEnemies) : 0;
    // All three get the full length at once, so a copy lacking a component leaves a null in its
    // slot and the indexes still agree.
    enemiesRenderers.assign(total, nullptr);
    enemiesTouchables.assign(total, nullptr);
    enemiesColliders.assign(total, nullptr);
    for (std::size_t i = 0; i < total; ++i) {
        // Every template is eligible.
        const auto which =
            static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(enemysRef.size())));
        engine::GameObject* enemy = &engine::Instantiate(enemysRef[which], gameObject());
        enemiesRenderers[i] = enemy->GetComponent<engine::SpriteRenderer>();
        enemiesColliders[i] = enemy->GetComponent<engine::Collider2D>();
        Touchable* touchable = enemy->GetComponent<Touchable>();
        enemiesTouchables[i] = touchable;
        if (touchable != nullptr) {
            touchable->game = game;
            touchable->totalEnemies = totalNumOfEnemies;
            // With no sprites listed, the copy's own setting stays.
            if (!enemySprites.empty()) {
                touchable->sprite = enemySprites[static_cast<std::size_t>(
                    engine::Random::Range(0, static_cast<int>(enemySprites.size())))];
            }
        }
        if (collidersEnabler != nullptr && enemiesColliders[i] != nullptr) {
            collidersEnabler->AddCollider(enemiesColliders[i]);
        }
        enemy->SetActive(false);
    }
}

void TouchGame::OnEnable() {
    currentNumOfEnemies = 0;
}

void TouchGame::OnDisable() {
    HideEnemies();
}

void TouchGame::SetSpeed(float min, float max) {
    enemyInitialMinSpeed = min;
    enemyInitialMaxSpeed = max;
}

void TouchGame::RoundTime(float time) {
    // For a time of 10 and 5 enemies the interval is 1 second: they appear at 0, 1, 2, 3 and 4,
    // and the tick at 5 cancels the timer. The count must be positive.
    const float interval = time * 0.5f / static_cast<float>(totalNumOfEnemies);
    InvokeRepeating("ShowNextEnemy", 0.0f, interval);
}

void TouchGame::GameEnded() {
    // With the flag off, the enemies stay visible and the timer is left alone until OnDisable.
    if (deleteEnemiesBeforeAnimation) HideEnemies();
}

void TouchGame::HideEnemies() {
    // Stopped first, so no later tick shows an enemy again after the hiding.
    CancelInvoke("ShowNextEnemy");
    for (Touchable* t : enemiesTouchables) {
        // Objects under another tag are left as they are.
        if (t != nullptr && t->gameObject().Tag() == ENEMY_TAG) {
            engine::SetActiveSafe(&t->gameObject(), false);
        }
    }
}

void TouchGame::ShowNextEnemy() {
    // The count can be changed after Load; a mismatch would let the index below run past the
    // vectors, so nothing is shown.
    if (enemiesTouchables.empty() ||
        static_cast<int>(enemiesTouchables.size()) != totalNumOfEnemies) {
        return;
    }
    if (currentNumOfEnemies >= totalNumOfEnemies) {
        CancelInvoke("ShowNextEnemy");
        return;
    }
    const auto next = static_cast<std::size_t>(currentNumOfEnemies);
    Touchable* enemy = enemiesTouchables[next];
    engine::SpriteRenderer* renderer = enemiesRenderers[next];
    if (enemy == nullptr) {
        // An empty slot uses up its tick. Without the step forward, the timer would stay on this
        // index and later enemies would not appear.
        ++currentNumOfEnemies;
        return;
    }
    // Measured in the normal look: a reused enemy may still be squashed (smaller) or mirrored,
    // and would then start partly on the screen, cut by its edge.
    enemy->ResetAspect();
    engine::Vector2 size{0.0f, 0.0f};
    if (renderer != nullptr) {
        const engine::Vector3 s = renderer->GetBounds().Size();
        size = {s.x, s.y};
    }
    const float w = size.x, h = size.y;
    // The heights a finger can reach the whole enemy at: on the screen, clear of the meters.
    float reachLow = -height + h / 2, reachHigh = height - h / 2;
    if (mainCamera != nullptr) {
        // Inset by half the enemy's size turns limits for its edges into limits for its centre: a
        // reach from -5 to 3.5 and a height of 2 give -4 to 2.5.
        const WorldArea reach = ReachablePlayArea(*mainCamera, game).Inset({w / 2, h / 2});
        reachLow = reach.min.y;
        reachHigh = reach.max.y;
    }
    // Uniform between two heights given in either order, kept to the reachable ones.
    auto reachableBetween = [&](float a, float b) {
        float lo = std::max(std::min(a, b), reachLow);
        float hi = std::min(std::max(a, b), reachHigh);
        // The wanted range may miss the reach altogether. Wanting -7 to -6 within -4 to 4 gives lo
        // = -4 and hi = -6, and the clamp settles both on -4.
        if (lo > hi) lo = hi = std::clamp(std::min(a, b), reachLow, reachHigh);
        return engine::Random::Range(lo, hi);
    };
    engine::Transform& t = enemy->transform();
    // This spot survives only when neither mode below applies. With a height of 5 its y lies
    // between 1.5 and 3.5.
    engine::Vector3 start{
        0.0f, engine::Random::Range(0.5f * height - height / 5.0f, 0.5f * height + height / 5.0f),
        t.LocalPosition().z};
    startRight = engine::Random::Range(0, 2) == 1;
    if (enemiesMoveDefaultLeftRightFromThere) {
        start.y = reachableBetween(-height / 3.0f, height / 3.0f);
        enemy->moveToTarget = false;
        if (startRight) {
            enemy->setMovementType(&left);
            // A whole sprite width past the edge: with width 9 and w = 2 the centre is at 11 and
            // the near side at 10, so nothing shows yet.
            start.x = width + w;
        } else {
            enemy->setMovementType(&right);
            start.x = -(width + w);
        }
    } else if (!enemiesMoveToTargetsFromDown.empty()) {
        // They walk in through the side edge, never from below the screen.
        start.y = reachableBetween(-height / 3.0f, -(height + h));
        start.z = t.Position().z;
        // The flag works the other way round here: true starts the enemy beyond the left edge and
        // mirrors it. ResetAspect ran earlier, so the negation starts from the normal look and
        // does not undo a previous mirroring.
        if (startRight) {
            start.x = -width - w;
            const engine::Vector3 s = t.LocalScale();
            t.SetLocalScale(engine::Vector3{-s.x, s.y, s.z});
        } else {
            start.x = width + w;
        }
        const auto pick = static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(enemiesMoveToTargetsFromDown.size())));
        const engine::Vector3 goal = enemiesMoveToTargetsFromDown[pick]->transform().Position();
        enemy->target = {goal.x, goal.y};
        enemy->moveToTarget = true;
        enemy->setMovementType(&toPoint);
    } else {
        // Neither mode: the enemy appears in the middle and stands still.
        enemy->moveToTarget = false;
        enemy->setMovementType(nullptr);
    }
    // The visible rectangle grown by one enemy size on each side, leaving room for the start
    // points beyond the side edges.
    enemy->SetBounds({boundsMin.x - w, boundsMin.y - h}, {boundsMax.x + w, boundsMax.y + h});
    enemy->speed = engine::Random::Range(enemyInitialMinSpeed, enemyInitialMaxSpeed);
    t.SetLocalPosition(start);
    // Activated last, so its first active frame already has the final place, speed and movement.
    enemy->gameObject().SetActive(true);
    ++currentNumOfEnemies;
}

}  // namespace game
