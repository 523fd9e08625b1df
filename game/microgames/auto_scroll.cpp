/*
 * Lowers the scroll position each frame, from 1 at the top towards 0, and returns to 1 on reaching
 * the bottom.
 */
#include "game/microgames/auto_scroll.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/ui/scroll_rect.h"

namespace game {

void auto_scroll::Start() {
    myScrollRect = gameObject().GetComponent<engine::ScrollRect>();
    if (myScrollRect != nullptr) myScrollRect->SetVerticalNormalizedPosition(1.0f);
}

void auto_scroll::Update() {
    if (myScrollRect == nullptr) return;
    // At speed 0.1 a full pass takes 10 seconds of game time.
    const float next =
        myScrollRect->VerticalNormalizedPosition() - speed * engine::Time::DeltaTime();
    myScrollRect->SetVerticalNormalizedPosition(next <= 0.0f ? 1.0f : next);
}

}  // namespace game
