/*
 * Hands the session controller found above this object to the sensitive objects below it.
 */
#include "game/microgames/dont_touch_win.h"

#include <vector>

#include "engine/core/game_object.h"
#include "game/microgames/touchable_lose.h"
#include "game/session/games.h"

namespace game {

void DontTouchWin::Load() {
    Games* games = gameObject().GetComponentInParent<Games>();
    std::vector<TouchableLose*> sensitive;
    // Hidden objects are included, so those activated later have their controller too.
    gameObject().GetComponentsInChildren(sensitive, engine::IncludeHidden::Yes);
    for (TouchableLose* t : sensitive) {
        if (t->game == nullptr) t->game = games;
    }
}

}  // namespace game
