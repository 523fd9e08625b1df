#include "game/shell/base/play_sound.h"

#include "engine/base/log.h"
#include "game/shell/base/sound_manager.h"

namespace game {

void PlaySound::OnEnable() {
    if (restartSounds) {
        currentSonido = 0;
        restartSounds = false;
    }
    if (currentSonido >= static_cast<int>(sonidosToPlay.size())) {
        engine::Log::Warning("No more sounds asigned");
        return;
    }
    // A scene without the audio (a test's micro-game alone) plays nothing, as a sound missing
    // from the table would.
    if (SoundManager::inst != nullptr)
        SoundManager::inst->PlayEffect(sonidosToPlay[static_cast<std::size_t>(currentSonido)]);
    currentSonido += 1;
}

}  // namespace game
