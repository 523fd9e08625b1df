// engine/audio/audio_source.h — sounds: clips (what is heard) and sources (who plays them).
//
// An AudioClip is shared, immutable sound data: a name, a length and, when the game made the
// sound, its mono PCM samples. An AudioSource is a component that plays one clip at a time with
// a volume, a pitch, a mute flag and an optional loop. Muting keeps the source playing silently.
//
// The source keeps its own play position and decides by itself when a one-shot clip is over:
// the position advances by the frame's real (unscaled) time × pitch, so pausing the game
// (time scale 0) does not pause sounds, and a clip of length L at pitch p ends after L / p
// seconds of real time. That keeps IsPlaying() exact and deterministic under the fixed test
// clock, whatever the sound device does. Hiding the source's object stops it.
//
// What is actually heard is the AudioDevice's business: every source tells the installed device
// what it does (AudioDevice below). The default device is silent (NullAudioDevice); the SDL
// mixer installs itself with Audio::SetDevice.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/pcm16.h"
#include "engine/core/component.h"

namespace engine {

struct AudioClip {
    std::string name;
    float length = 0;            ///< seconds
    int sampleRate = 22050;      ///< of `samples`
    std::vector<Pcm16> samples;  ///< mono; may be empty (a clip known by length only)

    /// A clip of the given samples (−1 … 1, kept as 16-bit ones); its length follows from them.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int sampleRate,
                                                        std::vector<float> samples);
    /// A silent clip that only has a length (tests, placeholders).
    static std::shared_ptr<const AudioClip> Silent(std::string name, float length);
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioSource;

/// What the sources tell the sound output. Each source gets a voice on first use; calls come
/// from the main thread only.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// A new voice for a source; voices are never freed, a source keeps its voice for life.
    virtual int AddVoice() = 0;
    /// Starts `clip` from its beginning on `voice`, cutting off what it played.
    virtual void Play(int voice, const AudioClipPtr& clip, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetMuted(int voice, bool muted) = 0;
    virtual void SetPitch(int voice, float pitch) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
};

/// The silent device of headless runs and tests.
class NullAudioDevice : public AudioDevice {
public:
    int AddVoice() override { return voices_++; }
    void Play(int, const AudioClipPtr&, bool) override {}
    void Stop(int) override {}
    void SetMuted(int, bool) override {}
    void SetPitch(int, float) override {}
    void SetVolume(int, float) override {}

private:
    int voices_ = 0;
};

/// The installed sound output.
class Audio {
public:
    /// Installs the device every source talks to from now on; null puts the silent one back.
    /// Install it before the first source plays: voices are not moved between devices.
    static void SetDevice(std::shared_ptr<AudioDevice> device);
    static AudioDevice& Device();
};

class AudioSource : public Component {
public:
    /// The clip Play() plays.
    AudioClipPtr clip;
    /// Starts the clip each time the object is shown (set in code right after adding the
    /// source, it still applies to the first showing: the source checks again before its first
    /// frame).
    bool playOnAwake = false;

    ~AudioSource() override;

    /// Plays `clip` from its start (a clip already playing starts over). Without a clip, nothing.
    void Play();
    /// Stops at once; IsPlaying() is false afterwards.
    void Stop();
    /// True from Play until Stop, hiding, or the end of a non-looping clip.
    bool IsPlaying() const { return playing_; }
    /// Seconds of clip time played so far in the current pass.
    float PlaybackTime() const { return position_; }

    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    bool Loop() const { return loop_; }
    /// Takes effect at the next Play; a pass already running ends (or loops) as it started.
    void SetLoop(bool loop);
    /// Speed (and tone) factor; 1 is the clip's own. Kept within 0 … 3; at 0 the clip never ends.
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);
    /// 0 … 1.
    float Volume() const { return volume_; }
    void SetVolume(float volume);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    int Voice();

    int voice_ = -1;
    bool playing_ = false;
    bool mute_ = false;
    bool loop_ = false;
    bool passLoops_ = false;  // the loop flag the current pass started with
    float pitch_ = 1.0f;
    float volume_ = 1.0f;
    float position_ = 0.0f;
    double lastRealtime_ = 0.0;  // when the position last advanced
    bool autoPlayed_ = false;    // playOnAwake already acted for this showing
};

}  // namespace engine
