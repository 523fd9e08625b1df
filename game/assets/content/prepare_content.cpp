/*
 * Asks GameContent for up to perFrame items per update until nothing is left.
 */
#include "game/assets/content/prepare_content.h"

#include "game/assets/content/game_content.h"

namespace game {

void PrepareContent::Update() {
    for (int i = 0; i < perFrame && !done_; ++i)
        done_ = !GameContent::Get().PrepareNext();
}

}  // namespace game
