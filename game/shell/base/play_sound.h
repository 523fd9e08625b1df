// game/shell/base/play_sound.h — `PlaySound`, plays the next effect of its own list each time its
// object is shown.
//
// The first showing plays the first listed effect, each further showing the next one; past the
// end of the list a showing only logs the warning "No more sounds asigned", until something
// sets `restartSounds` again.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "game/shell/base/sonidos.h"

namespace game {

class PlaySound : public engine::Component {
public:
    // The effects to play, one per showing (a scene setting).
    std::vector<Sonidos> sonidosToPlay;
    // Start again from the first effect at the next showing.
    bool restartSounds = true;

protected:
    void OnEnable() override;

private:
    int currentSonido = 0;
};

}  // namespace game
