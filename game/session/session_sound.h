// game/session/session_sound.h — the audio manager's operations the session calls: the two
// music tracks, the in-game music's pitch and the effects on the main and secondary sources.
//
// FIXME: forward each call to SoundManager::inst (game/shell) once the audio manager is
// on main; until then the session plays silently.
#pragma once

#include "game/shell/sonidos.h"

namespace game::session_sound {

inline void PlayMainBG() {}
inline void PlayGameBG() {}
inline void SetAudioSpeed(float /*speed*/) {}
inline void PlayEffect(Sonidos /*type*/) {}
inline void PlayEffectSecondary(Sonidos /*type*/) {}

}  // namespace game::session_sound
