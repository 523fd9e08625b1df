/*
 * Plays the next sound of a list through SoundManager each time the component is enabled, until
 * the list runs out.
 */
#include "game/shell/play_sound.h"

#include "engine/core/log.h"
#include "game/shell/sound_manager.h"

namespace game {

void PlaySound::OnEnable() {
    // A one-time request, handled before the range check so that an exhausted list can start over.
    if (restartSounds) {
        currentSonido = 0;
        restartSounds = false;
    }
    if (currentSonido >= static_cast<int>(sonidosToPlay.size())) {
        engine::Log::Warning("No more sounds asigned");
        return;
    }
    ENGINE_ASSERT(SoundManager::inst != nullptr,
                  "PlaySound plays through SoundManager: add it to the main scene");
    SoundManager::inst->PlayEffect(sonidosToPlay[currentSonido]);
    currentSonido += 1;
}

}  // namespace game
