/*
 * Looks for a rumbling device on the first buzz of positive length and keeps the outcome, found or
 * not, for the object's life.
 */
#include "engine/app/sdl/sdl_vibration.h"

#include <string>

#include "engine/base/log.h"

namespace engine {

SdlVibration::~SdlVibration() {
    // The device is closed before the subsystem it belongs to shuts down.
    if (haptic_ != nullptr) SDL_HapticClose(haptic_);
    if (tried_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

bool SdlVibration::Open() {
    if (tried_) return haptic_ != nullptr;
    // Set before the attempt, so a failure is remembered too and later buzzes neither search nor
    // warn again.
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Warning(std::string("no vibration: ") + SDL_GetError());
        return false;
    }
    for (int i = 0; i < SDL_NumHaptics() && haptic_ == nullptr; ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (device == nullptr) continue;
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) {
            haptic_ = device;
        } else {
            // Unsuitable devices are closed at once, leaving at most one open.
            SDL_HapticClose(device);
        }
    }
    return haptic_ != nullptr;
}

void SdlVibration::Vibrate(int milliseconds) {
    if (milliseconds <= 0 || !Open()) return;
    SDL_HapticRumbleStop(haptic_);
    SDL_HapticRumblePlay(haptic_, 0.8f, static_cast<Uint32>(milliseconds));
}

}  // namespace engine
