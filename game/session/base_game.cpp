/*
 * Reports a game's start to the Games component on the parent object, looked up once in Awake,
 * which must therefore run before StartGame.
 */
#include "game/session/base_game.h"

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "game/session/games.h"

namespace game {

void BaseGame::Awake() {
    engine::GameObject* parent = gameObject().Parent();
    games = parent != nullptr ? parent->GetComponent<Games>() : nullptr;
}

void BaseGame::StartGame() {
    ENGINE_ASSERT(games != nullptr,
                  "BaseGame needs a Games component on its parent (the session object)");
    if (hasEnergy) {
        games->StartedGameWithEnergy();
    } else {
        games->StartedGame();
    }
    // Follows the start call, whichever of the two was made.
    if (endTimeWin) games->GameIsWonNotDoingAnything();
}

}  // namespace game
