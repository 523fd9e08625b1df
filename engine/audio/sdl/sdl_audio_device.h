// SdlAudioDevice: the sound output of a windowed run — our SoftwareMixer played through SDL.
//
// It is the AudioDevice the audio sources talk to (Audio::SetDevice): each source gets a mixer
// voice, and plays, stops, mutes and pitches it. Open() asks SDL for a float stereo stream fed
// from the mixer on SDL's audio thread. When no device can be opened (a machine without sound)
// it reports why and stays silent; the sources keep their own state, so the game is unchanged.
#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/sdl/software_mixer.h"
#include "engine/base/result.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice() = default;
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the default output and starts it.
    Result<void> Open();
    void Close();
    bool IsOpen() const { return device_ != 0; }
    int OutputRate() const { return rate_; }
    SoftwareMixer& Mixer() { return mixer_; }

    // ---- AudioDevice
    int AddVoice() override { return mixer_.AddVoice(); }
    void Play(int voice, const AudioClipPtr& clip, bool loop) override;
    void Stop(int voice) override { mixer_.Stop(voice); }
    void SetMuted(int voice, bool muted) override { mixer_.SetMuted(voice, muted); }
    void SetPitch(int voice, float pitch) override { mixer_.SetPitch(voice, pitch); }
    void SetVolume(int voice, float volume) override { mixer_.SetVolume(voice, volume); }

private:
    static void Callback(void* self, unsigned char* stream, int bytes);

    SoftwareMixer mixer_;
    unsigned device_ = 0;
    int rate_ = 48000;
    int channels_ = 2;
    bool initialisedSubsystem_ = false;
};

}  // namespace engine
