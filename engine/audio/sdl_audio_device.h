// SdlAudioDevice: plays a SoftwareMixer through SDL's audio output.
//
// Open() asks SDL for a float stereo stream and feeds it from the mixer on SDL's audio thread.
// When no device can be opened (a machine without sound, a CI box) it reports the reason and
// the game goes on silently: the mixer's voices keep their state, so sources still know what
// they play.
#pragma once

#include <string>

#include "engine/audio/software_mixer.h"

namespace engine {

class SdlAudioDevice {
public:
    explicit SdlAudioDevice(SoftwareMixer& mixer);
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Opens the default output and starts it; returns an error text, empty on success.
    std::string Open();
    void Close();
    bool IsOpen() const { return device_ != 0; }
    int OutputRate() const { return rate_; }

private:
    static void Callback(void* self, unsigned char* stream, int bytes);

    SoftwareMixer& mixer_;
    unsigned device_ = 0;
    int rate_ = 48000;
    int channels_ = 2;
    bool initialisedSubsystem_ = false;
};

}  // namespace engine
