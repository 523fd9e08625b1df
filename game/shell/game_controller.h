// game/shell/game_controller.h — the main menu controller, told by the session about finished
// games.
//
// This first form carries only what the game over calls; the menu (entering and leaving a game,
// the back key) and the score publishing fill it in.
#pragma once

#include "engine/core/component.h"

namespace game {

class GameController : public engine::Component {
public:
    // The best score rose at this game over. FIXME: publish it to the social network.
    void PublicNewBestScore();
    // A game ended with the record's `actualScore`. FIXME: post it to the backend and hand the
    // trees earned to `Games::ShowTreesEarned`.
    void PublicGameScore();
};

}  // namespace game
