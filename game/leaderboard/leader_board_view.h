// game/leaderboard/leader_board_view.h — the leaderboard screen's own component. The tabs do all
// the work; this is the screen's hook for showing its first pages, and does nothing yet.
#pragma once

#include "engine/core/component.h"

namespace game {

class LeaderBoardView : public engine::Component {
public:
    // Would show the screen's first pages, skipping the social network's when `saltarFB`.
    void MostrarPantallasIniciales(bool /*mostrar*/, bool /*saltarFB*/) {}
};

}  // namespace game
