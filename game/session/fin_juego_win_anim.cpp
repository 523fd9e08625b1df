/*
 * Keeps one child visible at a time: both public show calls hide every child, then activate one by
 * index and enable its animator.
 */
#include "game/session/fin_juego_win_anim.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"

namespace game {

void Fin_Juego_Win_Anim::Awake() {
    anims.clear();
    for (engine::GameObject* child : gameObject().Children()) {
        // A child without an animator still takes a slot, so anims and Children() share their
        // indexes.
        anims.push_back(child->GetComponent<engine::Animator>());
    }
}

void Fin_Juego_Win_Anim::DeactivateAnims() {
    for (engine::GameObject* child : gameObject().Children())
        engine::SetActiveSafe(child, false);
}

void Fin_Juego_Win_Anim::ShowAnim(int index) {
    const auto& children = gameObject().Children();
    // On an object without children, ShowFirstRoundAnim stops here.
    if (index < 0 || index >= static_cast<int>(children.size())) return;
    engine::SetActiveSafe(children[static_cast<std::size_t>(index)], true);
    if (index < static_cast<int>(anims.size()) && anims[static_cast<std::size_t>(index)]) {
        anims[static_cast<std::size_t>(index)]->SetEnabled(true);
    }
}

void Fin_Juego_Win_Anim::ShowFirstRoundAnim() {
    DeactivateAnims();
    ShowAnim(0);
}

void Fin_Juego_Win_Anim::ShowRandomAnim() {
    DeactivateAnims();
    const int count = static_cast<int>(gameObject().Children().size());
    // With no children there is no index to draw.
    if (count == 0) return;
    ShowAnim(engine::Random::Range(0, count));
}

}  // namespace game
