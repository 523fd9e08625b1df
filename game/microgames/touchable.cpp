/*
 * Takes one enemy from placement through movement to being squashed. ResetAspect restores the look
 * and SetBounds stores the wrap rectangle and clears `killed`; from then on Update hands each
 * frame's step to the assigned strategy until DestroyEnemy sets `killed` again. ResetAspect and
 * DestroyEnemy both call Fetch first, because they can run before Awake.
 */
#include "game/microgames/touchable.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/animator.h"
#include "engine/render/sprite_renderer.h"
#include "game/microgames/auto_movement.h"
#include "game/session/games.h"
#include "game/shell/base/sound_manager.h"

namespace game {
namespace {
constexpr float ARRIVAL_DISTANCE = 0.01f;
// A squashed enemy without a squashed sprite turns fully transparent white.
constexpr engine::Color COLOR_TRANSP{1.0f, 1.0f, 1.0f, 0.0f};
}  // namespace

void Touchable::Awake() {
    Fetch();
}

// The micro-game places an enemy before its object is first shown (and so created): the own
// components and the scale are taken on first use, before any mirroring.
void Touchable::Fetch() {
    // A second pass could record a mirrored or squashed scale as the initial one.
    if (fetched) return;
    fetched = true;
    spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
    animator = gameObject().GetComponent<engine::Animator>();
    initialScale = {transform().LocalScale().x, transform().LocalScale().y};
}

void Touchable::ResetAspect() {
    Fetch();
    if (spriteRenderer != nullptr) {
        spriteRenderer->sprite = sprite;
        spriteRenderer->color = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    const float z = transform().LocalScale().z;
    transform().SetLocalScale(engine::Vector3{initialScale.x, initialScale.y, z});
    if (animator != nullptr) animator->SetEnabled(true);
    for (engine::GameObject* child : gameObject().Children())
        engine::SetActiveSafe(child, true);
}

void Touchable::SetBounds(engine::Vector2 min, engine::Vector2 max) {
    boundsMin = min;
    boundsMax = max;
    // Only this call revives the enemy, so placing it again takes more than ResetAspect, which
    // leaves both `killed` and the position as they are.
    killed = false;
}

void Touchable::Update() {
    if (killed || movement == nullptr) return;
    if (moveToTarget) {
        movement->Move(transform(), boundsMin, boundsMax, speed, target);
        // The target is in local space, so arrival is tested on the local position, and both axes
        // must be close.
        const engine::Vector3 local = transform().LocalPosition();
        if (std::fabs(local.x - target.x) < ARRIVAL_DISTANCE &&
            std::fabs(local.y - target.y) < ARRIVAL_DISTANCE && game != nullptr) {
            game->LostGame();
        }
    } else {
        movement->Move(transform(), boundsMin, boundsMax, speed, {0.0f, 0.0f});
    }
}

void Touchable::OnTouchDown() {
    // DestroyEnemy does not test `killed` itself; this guard keeps a second touch from adding
    // energy twice.
    if (!killed) DestroyEnemy();
}

void Touchable::DestroyEnemy() {
    Fetch();
    if (game != nullptr) {
        // Reported before the squashed look lowers the object, so the position is where the enemy
        // was hit.
        game->EnemyCrushed(transform().Position());
        game->ShouldAddEnergyForTotal(totalEnemies);
    }
    killed = true;
    if (SoundManager::inst != nullptr) SoundManager::inst->PlayEffect(Sonidos::estripado);
    if (animator != nullptr) animator->SetEnabled(false);
    for (engine::GameObject* child : gameObject().Children())
        engine::SetActiveSafe(child, false);
    if (spriteRenderer == nullptr) return;
    if (spriteDestroyed) {
        transform().SetLocalScale(
            engine::Vector3{spriteDestroyedScale, spriteDestroyedScale, 1.0f});
        // Both heights from the sprites' own unscaled bounds: the squashed look sits lower.
        const float normalHeight =
            spriteRenderer->sprite ? spriteRenderer->sprite->GetBounds().Size().y : 0.0f;
        // Both heights must be known before the renderer's sprite is replaced below. With a normal
        // height of 2, a squashed sprite 3 high and scale 0.33, the squashed height is 0.99 and
        // the object drops by (2 - 0.99) * 0.25 = 0.2525.
        const float squashedHeight = spriteDestroyed->GetBounds().Size().y * spriteDestroyedScale;
        const engine::Vector3 p = transform().Position();
        transform().SetPosition(
            engine::Vector3{p.x, p.y - (normalHeight - squashedHeight) * 0.25f, p.z});
        spriteRenderer->sprite = spriteDestroyed;
    } else {
        spriteRenderer->color = COLOR_TRANSP;
    }
}

}  // namespace game
