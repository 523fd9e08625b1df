/*
 * Plays music and effects through four sources supplied from outside, with one surviving instance
 * reachable through inst. Awake settles which instance stays, then Start copies the stored choices
 * from the player record onto the sources as mutes. From then on the mute states are what the
 * queries read, and each toggle writes them back to the record and saves it.
 */
#include "game/shell/base/sound_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/shell/base/data_manager.h"

namespace game {

SoundManager* SoundManager::inst = nullptr;

SoundManager::~SoundManager() {
    // A duplicate destroyed by Awake also comes through here, and it must not clear the pointer to
    // the instance that stays.
    if (inst == this) inst = nullptr;
}

void SoundManager::Awake() {
    if (inst == nullptr) {
        engine::Runtime::Current().DontDestroyOnLoad(gameObject());
        inst = this;
    } else {
        engine::GameObject::Destroy(&gameObject());
    }
}

void SoundManager::Start() {
    ENGINE_ASSERT(audioFx && audioFxSecondary && bgMain && bgJuego,
                  "SoundManager needs its four audio sources set before its object is shown");
    ENGINE_ASSERT(DataManager::dataControl != nullptr,
                  "SoundManager reads the player record: add DataManager to the main scene");
    musicOff = DataManager::dataControl->musicOff;
    fxOff = DataManager::dataControl->fxOff;
    // The stored choice survives a restart: the sources start muted when it says "off".
    bgMain->SetMute(musicOff);
    bgJuego->SetMute(musicOff);
    audioFx->SetMute(fxOff);
    audioFxSecondary->SetMute(fxOff);
}

// The music starts whatever the stored choice: when it is "off" the sources are muted, and a
// muted source that keeps playing is heard at once when the player switches the music on.
void SoundManager::PlayMainBG() {
    if (!bgMain->IsPlaying()) bgMain->Play();
    if (bgJuego->IsPlaying()) bgJuego->Stop();
}

void SoundManager::PlayGameBG() {
    if (bgMain->IsPlaying()) bgMain->Stop();
    if (!bgJuego->IsPlaying()) bgJuego->Play();
}

void SoundManager::SetAudioSpeed(float speed) {
    bgJuego->SetPitch(speed);
}

// The table is searched in order and the first match wins. Without a match the source is not
// touched, so whatever it was playing goes on.
void SoundManager::PlayOn(engine::AudioSource* source, int type) {
    for (const ClipObject& entry : ClipObjectList) {
        if (static_cast<int>(entry.Type()) == type) {
            source->clip = entry.Clip();
            source->Play();
            return;
        }
    }
}

void SoundManager::PlayEffect(int type) {
    PlayOn(audioFx, type);
}

void SoundManager::PlayEffectSecondary(int type) {
    PlayOn(audioFxSecondary, type);
}

// Start gives both music sources the same mute, so flipping each one keeps them equal and bgJuego
// can speak for both in the record and in IsMusicOff.
void SoundManager::ChangeMusicState() {
    bgJuego->SetMute(!bgJuego->Mute());
    bgMain->SetMute(!bgMain->Mute());
    musicOff = bgJuego->Mute();
    DataManager::dataControl->musicOff = bgJuego->Mute();
    DataManager::dataControl->Save();
}

bool SoundManager::IsMusicOff() const {
    return bgJuego->Mute();
}

void SoundManager::ChangeFxState() {
    audioFx->SetMute(!audioFx->Mute());
    audioFxSecondary->SetMute(!audioFxSecondary->Mute());
    fxOff = audioFx->Mute();
    DataManager::dataControl->fxOff = audioFx->Mute();
    DataManager::dataControl->Save();
}

bool SoundManager::IsFxOff() const {
    return audioFx->Mute();
}

}  // namespace game
