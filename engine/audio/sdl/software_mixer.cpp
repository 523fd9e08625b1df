/*
 * Turns the voices into interleaved float output, stepping through each clip at a rate set by its
 * sample rate, its pitch and the output rate. Play puts a view of the samples into a voice; Mix
 * reads through that view, moves the position on and ends one-shot clips. The voices are touched
 * only under the mutex. At takes no lock itself, so its caller must hold the mutex for as long as
 * it uses the reference: AddVoice may move the voices when the vector grows.
 */
#include "engine/audio/sdl/software_mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"

namespace engine {

SoftwareMixer::VoiceState& SoftwareMixer::At(Voice voice) {
    ENGINE_ASSERT(voice >= 0 && voice < static_cast<int>(voices_.size()),
                  "SoftwareMixer: unknown voice; use the index AddVoice returned");
    return voices_[static_cast<std::size_t>(voice)];
}

const SoftwareMixer::VoiceState& SoftwareMixer::At(Voice voice) const {
    ENGINE_ASSERT(voice >= 0 && voice < static_cast<int>(voices_.size()),
                  "SoftwareMixer: unknown voice; use the index AddVoice returned");
    return voices_[static_cast<std::size_t>(voice)];
}

SoftwareMixer::Voice SoftwareMixer::AddVoice() {
    std::lock_guard lock(mutex_);
    voices_.emplace_back();
    return static_cast<Voice>(voices_.size() - 1);
}

int SoftwareMixer::VoiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

// A null clip leaves the view empty, which silences the voice in the other Play.
void SoftwareMixer::Play(Voice voice, std::shared_ptr<const MixerClip> clip, bool loop) {
    MixerSamples view;
    if (clip) {
        view.data = clip->samples.data();
        view.count = clip->samples.size();
        view.sampleRate = clip->sampleRate;
        // Moved last, because the lines above still read through `clip`.
        view.owner = std::move(clip);
    }
    Play(voice, std::move(view), loop);
}

void SoftwareMixer::Play(Voice voice, MixerSamples samples, bool loop) {
    // Declared outside the locked block so that it outlives the lock: freeing a long clip there
    // would keep Mix waiting.
    MixerSamples old;
    {
        std::lock_guard lock(mutex_);
        VoiceState& v = At(voice);
        old = std::move(v.clip);  // released outside the lock
        v.clip = std::move(samples);
        v.position = 0;
        v.loop = loop;
        // Mix relies on this check: it reads `data` unchecked and wraps loops by `count`.
        v.playing = v.clip.data && v.clip.count > 0 && v.clip.sampleRate > 0;
    }
}

void SoftwareMixer::Stop(Voice voice) {
    std::lock_guard lock(mutex_);
    VoiceState& v = At(voice);
    v.playing = false;
    v.position = 0;
}

bool SoftwareMixer::IsPlaying(Voice voice) const {
    std::lock_guard lock(mutex_);
    return At(voice).playing;
}

void SoftwareMixer::SetMuted(Voice voice, bool muted) {
    std::lock_guard lock(mutex_);
    At(voice).muted = muted;
}

void SoftwareMixer::SetPitch(Voice voice, float pitch) {
    std::lock_guard lock(mutex_);
    // The floor keeps the step above zero, so a one-shot clip still reaches its end.
    At(voice).pitch = std::max(pitch, 0.01f);
}

void SoftwareMixer::SetVolume(Voice voice, float volume) {
    std::lock_guard lock(mutex_);
    At(voice).volume = std::max(volume, 0.0f);
}

double SoftwareMixer::PositionSeconds(Voice voice) const {
    std::lock_guard lock(mutex_);
    const VoiceState& v = At(voice);
    return v.clip.sampleRate > 0 ? v.position / v.clip.sampleRate : 0.0;
}

void SoftwareMixer::Mix(float* out, int frames, int channels, int outputRate) {
    ENGINE_ASSERT(channels > 0 && outputRate > 0, "SoftwareMixer::Mix: bad output format");
    std::fill(out, out + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels),
              0.0f);
    std::lock_guard lock(mutex_);
    for (VoiceState& v : voices_) {
        if (!v.playing) continue;
        const Pcm16* s = v.clip.data;
        const std::size_t size = v.clip.count;
        const double count = static_cast<double>(size);
        // Source samples per output frame: a 22050 Hz clip at pitch 1 into 48000 Hz moves 0.459375
        // per frame, at pitch 2 0.91875.
        const double step = static_cast<double>(v.clip.sampleRate) * v.pitch / outputRate;
        const float gain = v.muted ? 0.0f : v.volume;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= count) {
                if (!v.loop) {
                    v.playing = false;
                    v.position = 0;
                    break;
                }
                // Keeps the overshoot so loops don't drift: 100.3 in a clip of 100 samples becomes
                // 0.3.
                v.position = std::fmod(v.position, count);
            }
            // A silent voice skips only the sums; its position still advances below.
            if (gain > 0.0f) {
                std::size_t i = static_cast<std::size_t>(v.position);
                float frac = static_cast<float>(v.position - static_cast<double>(i));
                // the sample after the last is the first again for a loop, silence otherwise
                const float here = FromPcm16(s[i]);
                const float next =
                    i + 1 < size ? FromPcm16(s[i + 1]) : (v.loop ? FromPcm16(s[0]) : 0.0f);
                // At position 2.25, between samples 0.4 and 0.8, this gives 0.5 before the gain.
                const float value = (here + (next - here) * frac) * gain;
                for (int c = 0; c < channels; ++c)
                    out[f * channels + c] += value;
            }
            v.position += step;
        }
    }
    // Clamped only after all voices are summed: two at 0.7 make 1.4, which becomes 1.
    for (std::size_t i = 0,
                     n = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
         i < n; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
