/*
 * Each frame asks GameContent for up to perFrame more items until none remain.
 */
#include "game/assets/prepare_content.h"

#include "game/assets/game_content.h"

namespace game {

void PrepareContent::Update() {
    for (int i = 0; i < perFrame && !done_; ++i)
        done_ = !GameContent::Get().PrepareNext();
}

}  // namespace game
