// game/assets/content/prepare_content.h — makes the game's pictures and sounds a frame at a time
// while a start-up screen plays (the logo animation), so that a first start draws and synthesises
// them then, not before its first frame nor in one long stall when the menu is built.
#pragma once

#include "engine/core/component.h"

namespace game {

class PrepareContent : public engine::Component {
public:
    // Pictures or clips made each frame (each is a few milliseconds at most on a first start,
    // far less when the art cache has the pictures).
    int perFrame = 1;

    void Update() override;
    bool Done() const { return done_; }

private:
    bool done_ = false;
};

}  // namespace game
