#include "engine/audio/sdl/sdl_audio_device.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

namespace engine {

namespace {

#ifndef __EMSCRIPTEN__
// ALSA's library prints its own lines (eight of them on a machine without a sound card) when
// SDL asks it for a device; the game says in one line of its own what became of the sound.
// Its error handler is set through the library SDL itself loads, found at run time, so the
// game does not link it.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaMessages() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static const bool done = [] {
        // kept loaded, so the handler stays set when SDL loads and unloads the library
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return true;
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&QuietAlsa);
        return true;
    }();
    (void)done;
}
#else
void SilenceAlsaMessages() {}
#endif

}  // namespace

SdlAudioDevice::~SdlAudioDevice() {
    Close();
}

Result<void> SdlAudioDevice::Open() {
    if (device_) return {};
    SilenceAlsaMessages();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Failure(SDL_GetError());
        initialisedSubsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        std::string error = SDL_GetError();
        Close();
        return Failure(error.empty() ? "no audio device" : error);
    }
    rate_ = have.freq;
    channels_ = have.channels;
    SDL_PauseAudioDevice(device_, 0);
    return {};
}

void SdlAudioDevice::Close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (initialisedSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialisedSubsystem_ = false;
    }
}

void SdlAudioDevice::Play(int voice, const AudioClipPtr& clip, bool loop) {
    MixerSamples samples;
    if (clip && !clip->samples.empty()) {
        samples.data = clip->samples.data();
        samples.count = clip->samples.size();
        samples.sampleRate = clip->sampleRate;
        samples.owner = clip;
    }
    mixer_.Play(voice, std::move(samples), loop);
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    int frames = bytes / static_cast<int>(sizeof(float)) / device->channels_;
    device->mixer_.Mix(reinterpret_cast<float*>(stream), frames, device->channels_, device->rate_);
}

}  // namespace engine
