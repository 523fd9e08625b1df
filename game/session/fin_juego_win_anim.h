// game/session/fin_juego_win_anim.h — the animated background of a won micro-game.
//
// One animation per direct child of its object; child 0 plays during the first round, a
// randomly chosen one (child 0 included) in later rounds.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/render/animator.h"

namespace game {

class Fin_Juego_Win_Anim : public engine::Component {
public:
    // Collects the animator of each direct child, in child order.
    void Awake() override;
    // Shows child 0 alone and enables its animator.
    void ShowFirstRoundAnim();
    // Shows one child chosen uniformly at random and enables its animator.
    void ShowRandomAnim();

    std::vector<engine::Animator*> anims;

private:
    void DeactivateAnims();
    void ShowAnim(int index);
};

}  // namespace game
