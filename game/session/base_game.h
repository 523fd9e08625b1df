// game/session/base_game.h — how a micro-game is scored when its play starts.
//
// Sits on each micro-game's object; `Games::PararExplicacion` calls `StartGame`, which starts the
// time meter with or without the energy meter and, for a micro-game that is won by lasting,
// marks it as won when the time runs out.
#pragma once

#include "engine/core/component.h"

namespace game {

class Games;

class BaseGame : public engine::Component {
public:
    // Finds the session controller on the parent object.
    void Awake() override;
    // Starts play through the session controller (see the file comment).
    void StartGame();

    // The session controller, found when the component is created.
    Games* games = nullptr;
    // Scene setting: the micro-game is won by filling the energy meter, which is shown in play.
    bool hasEnergy = false;
    // Scene setting: the micro-game is won, not lost, when its time runs out.
    bool endTimeWin = false;
};

}  // namespace game
