/*
 * Plays clips by keeping a play position in each source and telling the installed device about
 * every change. Play starts a pass, Update advances it by real time and ends or wraps it, and Stop
 * or hiding cuts it short. The device never reports back, so its timing cannot alter a source's
 * state.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

std::shared_ptr<AudioDevice>& Installed() {
    // Created on first use, so a device exists even if nothing was installed.
    static std::shared_ptr<AudioDevice> device = std::make_shared<NullAudioDevice>();
    return device;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int sampleRate,
                                                        std::vector<float> samples) {
    ENGINE_ASSERT(sampleRate > 0, "AudioClip::FromSamples needs a positive sample rate");
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    // For example, 11025 samples at 22050 per second last 0.5 s.
    clip->length = static_cast<float>(samples.size()) / static_cast<float>(sampleRate);
    clip->samples = ToPcm16(samples);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, float length) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->length = length;
    return clip;
}

void Audio::SetDevice(std::shared_ptr<AudioDevice> device) {
    Installed() = device ? std::move(device) : std::make_shared<NullAudioDevice>();
}

AudioDevice& Audio::Device() {
    return *Installed();
}

// Until the first voice is needed the setters only store their values; they are handed over here,
// so settings made before Play are not lost.
int AudioSource::Voice() {
    if (voice_ < 0) {
        voice_ = Audio::Device().AddVoice();
        Audio::Device().SetMuted(voice_, mute_);
        Audio::Device().SetPitch(voice_, pitch_);
        Audio::Device().SetVolume(voice_, volume_);
    }
    return voice_;
}

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
    passLoops_ = loop_;
    position_ = 0.0f;
    // Without this, the first Update would count the time since the previous pass.
    lastRealtime_ = Time::Realtime();
    Audio::Device().Play(Voice(), clip, loop_);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    position_ = 0.0f;
    Audio::Device().Stop(Voice());
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (voice_ >= 0) Audio::Device().SetMuted(voice_, mute);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = std::clamp(pitch, 0.0f, 3.0f);
    if (voice_ >= 0) Audio::Device().SetPitch(voice_, pitch_);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (voice_ >= 0) Audio::Device().SetVolume(voice_, volume_);
}

// A source destroyed with its scene while playing (a loop above all) must fall silent.
AudioSource::~AudioSource() {
    if (playing_ && voice_ >= 0) Audio::Device().Stop(voice_);
}

void AudioSource::OnEnable() {
    // Stays false when the clip or flag is not set yet, which leaves the first start to Start().
    autoPlayed_ = playOnAwake && clip;
    if (autoPlayed_) Play();
}

void AudioSource::Start() {
    // The `playing_` test keeps a clip already started by hand from starting over.
    if (playOnAwake && !autoPlayed_ && !playing_) Play();
    autoPlayed_ = true;
}

void AudioSource::Update() {
    if (!playing_) return;
    double now = Time::Realtime();
    // At pitch 2 a frame of 0.02 s advances 0.04 s, so a 1 s clip ends after 0.5 s.
    position_ += static_cast<float>(now - lastRealtime_) * pitch_;
    lastRealtime_ = now;
    float length = clip->length;
    if (position_ < length) return;
    if (passLoops_ && length > 0) {
        // Keeps the overshoot so loops do not drift: position 1.25 in a 1 s clip continues at
        // 0.25. A clip of zero length takes the other branch, as fmod by zero gives no number.
        position_ = std::fmod(position_, length);
    } else {
        playing_ = false;
        position_ = 0.0f;
        Audio::Device().Stop(Voice());
    }
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
