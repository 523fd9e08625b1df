// game/microgames/aeolian_game.h — the rotation micro-game: spin the wind turbine.
//
// The turbine (Rotated) does the work; this component only hands it the start of each play.
#pragma once

#include "engine/core/component.h"
#include "game/session/i_game_behaviour.h"

namespace game {

class Rotated;

class AeolianGame : public engine::Component, public IGameBehaviour {
public:
    /// Scene setting: the turbine.
    Rotated* rotated = nullptr;

    /// Gives the turbine the session controller above when the scene left it unset.
    void Load() override;
    void RoundTime(float time) override;
    void SetSpeed(float, float) override {}
    void GameEnded() override {}
};

}  // namespace game
