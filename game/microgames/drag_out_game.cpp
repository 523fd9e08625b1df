/*
 * Builds a pool of draggable pieces from random templates at load, reveals them one by one during
 * the round, and reports a win once all have been released and are inactive again. Load must run
 * first, because it fills three parallel arrays that share one index per piece. RoundTime starts
 * the repeating ShowNextEnemy call, which cancels itself when the pieces run out; HideEnemies
 * cancels it early when the game ends or the component is disabled. Enabling resets the progress,
 * so the same pool serves the next play.
 */
#include "game/microgames/drag_out_game.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/microgames/camera_extensions.h"
#include "game/microgames/dragged.h"
#include "game/microgames/play_area.h"
#include "game/session/colliders_enabler.h"
#include "game/session/games.h"

namespace game {
namespace {
constexpr const char* ENEMY_TAG = "enemy_destroyable";
constexpr float VERY_FAST_INTERVAL = 0.001f;
}  // namespace

DragOutGame::DragOutGame() {
    // InvokeRepeating and CancelInvoke find the method by this name, so the strings must stay
    // identical.
    RegisterCall("ShowNextEnemy", [this] { ShowNextEnemy(); });
}

void DragOutGame::Load() {
    // A scene that leaves the controller unset means the session object above.
    if (game == nullptr) game = gameObject().GetComponentInParent<Games>();
    if (mainCamera == nullptr) mainCamera = engine::Camera::Main();
    if (mainCamera != nullptr) {
        const engine::Vector3 corner =
            mainCamera->ScreenToWorldPoint({static_cast<float>(engine::Screen::Width()),
                                            static_cast<float>(engine::Screen::Height()), 0.0f});
        // Despite their names, width and height hold the world coordinates of the screen's top
        // right corner.
        width = corner.x;
        height = corner.y;
        boundsMin = CameraExtensions::BoundsMin(*mainCamera);
        boundsMax = CameraExtensions::BoundsMax(*mainCamera);
    }
    collidersEnabler = gameObject().GetComponent<CollidersEnabler>();
    // Comes after the controller lookup because each piece is given a copy of the game pointer.
    LoadEnemies();
}

void DragOutGame::LoadEnemies() {
    if (enemyRefs.empty()) return;
    // A negative count becomes 0 here; cast directly to an unsigned type it would turn into a huge
    // size.
    const std::size_t total =
        totalNumOfEnemies > 0 ? static_cast<std::size_t>(totalNumOfEnemies) : 0;
    // Entries start as null, so a piece lacking a component leaves a gap and the indexes stay
    // aligned.
    enemiesRenderers.assign(total, nullptr);
    enemiesDrags.assign(total, nullptr);
    enemiesColliders.assign(total, nullptr);
    for (std::size_t i = 0; i < total; ++i) {
        // Every template is eligible.
        const auto which =
            static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(enemyRefs.size())));
        engine::GameObject* piece = &engine::Instantiate(enemyRefs[which], gameObject());
        enemiesRenderers[i] = piece->GetComponent<engine::SpriteRenderer>();
        enemiesDrags[i] = piece->GetComponent<Dragged>();
        enemiesColliders[i] = piece->GetComponent<engine::Collider2D>();
        if (enemiesDrags[i] != nullptr) {
            enemiesDrags[i]->game = game;
            if (areaForEnemyCreation != nullptr) {
                const engine::Bounds area = areaForEnemyCreation->GetBounds();
                enemiesDrags[i]->IgnoreFrictionBounds({area.Min().x, area.Min().y},
                                                      {area.Max().x, area.Max().y});
            }
        }
        // The pieces pass through each other.
        for (std::size_t j = 0; j < i; ++j) {
            // Pairing each new piece with the earlier ones covers every pair once: for three
            // pieces 1-0, 2-0 and 2-1.
            if (enemiesRenderers[j] == nullptr || enemiesColliders[j] == nullptr) continue;
            if (enemiesColliders[j]->gameObject().Tag() != ENEMY_TAG) continue;
            engine::Physics2D::IgnoreCollision(enemiesColliders[i], enemiesColliders[j]);
        }
        piece->SetActive(false);
    }
}

void DragOutGame::OnEnable() {
    // Flags left from the last play would let FixedUpdate report a win at once, since the pool
    // starts out hidden.
    allEnemiesDown = false;
    currentNumOfEnemies = 0;
    allEnemiesCreated = false;
}

void DragOutGame::OnDisable() {
    HideEnemies();
}

void DragOutGame::SetSpeed(float min, float max) {
    minSpeed = min;
    maxSpeed = max;
}

void DragOutGame::RoundTime(float time) {
    // The pieces are spread over the first half of the round: 10 seconds and 5 pieces give an
    // interval of 1 second, with pieces at 0 to 4 seconds and a sixth call that closes the series.
    const float interval = createEnemiesVeryFast
                               ? VERY_FAST_INTERVAL
                               : time * 0.5f / static_cast<float>(totalNumOfEnemies);
    InvokeRepeating("ShowNextEnemy", 0.0f, interval);
}

void DragOutGame::GameEnded() {
    HideEnemies();
}

void DragOutGame::HideEnemies() {
    // Without the cancel, the next repeat would reveal another piece after the hiding.
    CancelInvoke("ShowNextEnemy");
    for (size_t i = 0; i < enemiesDrags.size(); ++i) {
        if (collidersEnabler != nullptr && enemiesColliders[i] != nullptr) {
            collidersEnabler->RemoveCollider(enemiesColliders[i]);
        }
        if (enemiesDrags[i] != nullptr)
            engine::SetActiveSafe(&enemiesDrags[i]->gameObject(), false);
    }
}

void DragOutGame::ShowNextEnemy() {
    // The second test covers a scene without templates, where the arrays stay empty although the
    // count is positive.
    if (currentNumOfEnemies >= totalNumOfEnemies ||
        currentNumOfEnemies >= static_cast<int>(enemiesDrags.size())) {
        // Set on the call after the last piece, so a win can't be reported before that call.
        allEnemiesCreated = true;
        CancelInvoke("ShowNextEnemy");
        return;
    }
    const auto i = static_cast<std::size_t>(currentNumOfEnemies);
    Dragged* piece = enemiesDrags[i];
    if (collidersEnabler != nullptr && enemiesColliders[i] != nullptr) {
        collidersEnabler->AddCollider(enemiesColliders[i]);
    }
    if (piece != nullptr) {
        engine::Transform& t = piece->transform();
        const float z = t.Position().z;
        WorldArea start{{-0.5f * width, -0.5f * height}, {0.5f * width, 0.5f * height}};
        if (areaForEnemyCreation != nullptr) {
            const engine::Bounds area = areaForEnemyCreation->GetBounds();
            start = {{area.Min().x, area.Min().y}, {area.Max().x, area.Max().y}};
        }
        // The whole piece starts where a finger can reach it: on the screen (whatever its
        // shape) and clear of the meters.
        if (mainCamera != nullptr) {
            start = start.Intersect(ReachablePlayArea(*mainCamera, game));
            if (enemiesRenderers[i] != nullptr) {
                const engine::Vector3 size = enemiesRenderers[i]->GetBounds().Size();
                // The drawn point is the piece's centre, so half its size comes off each side: a
                // piece 2 wide in a range of -4 to 4 gets x from -3 to 3.
                start = start.Inset({size.x / 2, size.y / 2});
            }
        }
        t.SetPosition(engine::Vector3{engine::Random::Range(start.min.x, start.max.x),
                                      engine::Random::Range(start.min.y, start.max.y), z});
        if (enemiesMoveFromDown && !targets.empty()) {
            const float w =
                enemiesRenderers[i] != nullptr ? enemiesRenderers[i]->GetBounds().Size().x : 0.0f;
            // Replaces the position drawn above: the piece starts at y = -height, and with width 9
            // and w 1 its x lies between 1 and 8.
            t.SetPosition(engine::Vector3{engine::Random::Range(w, width - w), -height, z});
            // The strategy holds no state, so all pieces can point to this one object.
            piece->setMovementType(&toPoint);
            target = engine::Random::Range(0, static_cast<int>(targets.size()));
            const engine::Vector3 goal =
                targets[static_cast<std::size_t>(target)]->transform().Position();
            piece->target = {goal.x, goal.y};
            piece->moveToTarget = true;
            piece->SetBounds(boundsMin, boundsMax);
            piece->speed = engine::Random::Range(minSpeed, maxSpeed);
        }
        // Activated last, so the piece appears with its position and movement already set.
        piece->gameObject().SetActive(true);
    }
    // A missing piece also uses up its turn; otherwise the series would stick at that index.
    ++currentNumOfEnemies;
}

void DragOutGame::FixedUpdate() {
    if (!enemiesDrags.empty() && allEnemiesCreated) {
        int hidden = 0;
        for (Dragged* d : enemiesDrags) {
            // Missing pieces count as hidden, or the total could never be reached.
            if (d == nullptr || !d->gameObject().ActiveSelf()) ++hidden;
        }
        if (hidden == totalNumOfEnemies) allEnemiesDown = true;
    }
    // Pieces not yet revealed are inactive too, so the count alone proves nothing: with 3 of 5
    // shown and dragged out, all 5 count as hidden, but allEnemiesCreated still holds the win
    // back.
    if (allEnemiesCreated && allEnemiesDown && game != nullptr) game->WonGame();
}

}  // namespace game
