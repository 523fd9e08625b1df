// game/scenes/session_scene.h — builds the session's share of the main scene: the session object
// "juegos" with `Games`, its micro-games, and the panels and meters of a game.
//
// The session object is a root of the scene and starts hidden (the main menu shows it to enter
// a game). Its direct children are the micro-games, in first-round order, each built by one
// `MicroGameBuilder` (the real micro-games add themselves through `AddMicroGame`). The panels
// sit under their own root "sessionPanels", outside the session object, so that only
// micro-games are its children. Objects are named after the `Games` fields that refer to them
// (`gameOver/puntajeJuego`, `pausaPanel/textopuntaje`); buttons no field refers to are named
// after their operation (`ClickPause`, `BackToGame`, `StartNewGame`).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace game {

class Games;
class GameController;

// What one micro-game's object carries besides its own behaviour.
struct MicroGameSettings {
    std::string name;
    std::string tituloExplicacion;
    std::string subtituloExplicacion;
    // Won by filling the energy meter (shown while it is played).
    bool hasEnergy = false;
    // Won, not lost, when its time runs out.
    bool endTimeWin = false;
    // The verb flashed as it starts from the second round on ("¡Aplasta!"), when there is no
    // explanation to say what to do.
    std::string verbo;
};

// Builds one micro-game under the session object (called before the session is first shown).
using MicroGameBuilder = std::function<void(engine::GameObject& juegos)>;

// Makes a hidden micro-game object under `juegos` with the contract's components
// (`CollidersEnabler`, `ExplanationShow`, `BaseGame`, `LoseAnimation`) set from `settings`. The
// caller adds its `IGameBehaviour` component, its pieces and its losing animation's objects.
engine::GameObject& AddMicroGame(engine::GameObject& juegos, const MicroGameSettings& settings);

// The objects a caller keeps hold of.
struct SessionScene {
    engine::GameObject* juegos = nullptr;
    Games* games = nullptr;
    engine::GameObject* sessionPanels = nullptr;
};

// Builds the session object and its panels in `scene`, both hidden: the main menu shows and
// hides "sessionPanels" together with "juegos". `gameController` (may be null in tests) is told
// about finished games.
SessionScene BuildSessionScene(engine::Scene& scene,
                               const std::vector<MicroGameBuilder>& microGames,
                               GameController* gameController);

}  // namespace game
