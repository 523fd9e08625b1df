#include "game/shell/game_controller.h"

namespace game {

void GameController::PublicNewBestScore() {}

void GameController::PublicGameScore() {}

}  // namespace game
