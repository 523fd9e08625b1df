// game/shell/base/sound_manager.h — `SoundManager`, the game's music and sound effects.
//
// One instance lives for the whole run (`SoundManager::inst`). It plays the two music tracks
// (main menu `bgMain`, in-game `bgJuego`) and the effects, by Sonidos id, on a main source
// (`audioFx`) and a secondary one (`audioFxSecondary`) so that two effects can sound at once.
// Music and effects are switched on and off by muting their sources; the choice is stored in
// the player record (DataManager) and applied again at the next start, so the settings labels,
// which read the mute states, show the player's choice.
//
// Muting never stops a source: muted music keeps playing silently, so switching it back on is
// heard at once. For the same reason the music starts even when the stored choice is "off" —
// muted — so that turning it on in the settings is heard straight away, not after a restart.
//
// Put it on a root object of the main scene, with the four sources (usually on children) and
// the sound table set before the object is first shown.
#pragma once

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "game/shell/base/clip_object.h"
#include "game/shell/base/sonidos.h"

namespace game {

class SoundManager : public engine::Component {
public:
    // The one instance, or nullptr before the first one is created.
    static SoundManager* inst;

    ~SoundManager() override;

    // Main effect source.
    engine::AudioSource* audioFx = nullptr;
    // Secondary effect source, so that two effects can sound at once.
    engine::AudioSource* audioFxSecondary = nullptr;
    // Main menu music.
    engine::AudioSource* bgMain = nullptr;
    // In-game music.
    engine::AudioSource* bgJuego = nullptr;
    // The stored preferences, copied from the record before the first frame.
    bool musicOff = false;
    bool fxOff = false;

    // The sound table (a scene setting): PlayEffect plays the first entry with the asked id.
    void SetClipObjectList(std::vector<ClipObject> list) { ClipObjectList = std::move(list); }
    const std::vector<ClipObject>& GetClipObjectList() const { return ClipObjectList; }

    // Menu music: starts bgMain unless it is playing, stops bgJuego if it is.
    void PlayMainBG();
    // In-game music: stops bgMain if it is playing, starts bgJuego unless it is.
    void PlayGameBG();
    // bgJuego's pitch: the session sets it to the difficulty, the main menu back to 1.
    void SetAudioSpeed(float speed);
    // Puts the effect's clip on audioFx and plays it from the start, cutting off what that
    // source played; an id without a clip in the table plays nothing.
    void PlayEffect(int type);
    void PlayEffect(Sonidos type) { PlayEffect(static_cast<int>(type)); }
    // The same on audioFxSecondary.
    void PlayEffectSecondary(int type);
    void PlayEffectSecondary(Sonidos type) { PlayEffectSecondary(static_cast<int>(type)); }
    // Toggles the mute of both music sources and saves the choice in the record.
    void ChangeMusicState();
    bool IsMusicOff() const;
    // Toggles the mute of both effect sources and saves the choice in the record.
    void ChangeFxState();
    bool IsFxOff() const;

protected:
    void Awake() override;
    void Start() override;

private:
    void PlayOn(engine::AudioSource* source, int type);

    std::vector<ClipObject> ClipObjectList;
};

}  // namespace game
