// SoftwareMixer: our small mixer, the sound of the audio sources.
//
// A fixed set of voices (one per audio source) each plays one clip of mono 16-bit samples,
// once or looping, with a volume, a mute flag and a pitch. Muting keeps the voice running
// silently, so unmuting is heard at once at the right place in the music. Pitch changes speed
// and tone together by resampling (linear interpolation), as the in-game music does when the
// difficulty rises. Mix() is called from the audio device's thread; every other call comes from
// the main thread; a mutex guards the voices for the few microseconds either side holds it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/pcm16.h"

namespace engine {

// Samples shared between the main thread and the audio thread for as long as a voice uses them.
struct MixerClip {
    int sampleRate = 22050;
    std::vector<Pcm16> samples;  // mono
};

// A view of mono samples owned elsewhere; `owner` keeps them alive while a voice plays them
// (an audio clip of the game, shared with its source).
struct MixerSamples {
    std::shared_ptr<const void> owner;
    const Pcm16* data = nullptr;
    std::size_t count = 0;
    int sampleRate = 22050;
};

class SoftwareMixer {
public:
    // Which voice to drive: the index AddVoice returned.
    using Voice = int;

    // Adds a silent voice and returns its index; voices are never removed.
    Voice AddVoice();
    int VoiceCount() const;

    // Starts `clip` from its beginning on `voice` (cutting off what it played).
    void Play(Voice voice, std::shared_ptr<const MixerClip> clip, bool loop);
    // The same for samples owned by someone else.
    void Play(Voice voice, MixerSamples samples, bool loop);
    void Stop(Voice voice);
    // Whether the voice is still sounding (a one-shot clip ends by itself; a loop never does).
    bool IsPlaying(Voice voice) const;
    void SetMuted(Voice voice, bool muted);
    // 1 is the clip's own speed; values ≤ 0 are taken as 0.01.
    void SetPitch(Voice voice, float pitch);
    void SetVolume(Voice voice, float volume);
    // Position in seconds of clip time, for tests and diagnostics.
    double PositionSeconds(Voice voice) const;

    // Mixes `frames` interleaved frames of `channels` channels at `outputRate` into `out`
    // (overwriting it). Called by the audio device, or by tests and the headless run.
    void Mix(float* out, int frames, int channels, int outputRate);

private:
    struct VoiceState {
        MixerSamples clip;
        double position = 0;  // in source samples
        float pitch = 1;
        float volume = 1;
        bool loop = false;
        bool muted = false;
        bool playing = false;
    };
    VoiceState& At(Voice voice);
    const VoiceState& At(Voice voice) const;

    mutable std::mutex mutex_;
    std::vector<VoiceState> voices_;
};

}  // namespace engine
