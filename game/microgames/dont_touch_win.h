// game/microgames/dont_touch_win.h — the don't-touch micro-game: leave it alone until time is up.
//
// The sensitive objects (TouchableLose) do the watching, and the micro-game's BaseGame is set to
// win when the time runs out, so the contract's operations have nothing to do beyond handing
// the sensitive objects the session controller.
#pragma once

#include "engine/core/component.h"
#include "game/session/i_game_behaviour.h"

namespace game {

class DontTouchWin : public engine::Component, public IGameBehaviour {
public:
    /// Gives the sensitive objects the session controller above when the scene left it unset.
    void Load() override;
    void RoundTime(float) override {}
    void SetSpeed(float, float) override {}
    void GameEnded() override {}
};

}  // namespace game
