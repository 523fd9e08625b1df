// SdlVibration: the device's vibration through SDL's haptic rumble (a phone's motor on
// Android, a pad's rumble on a desktop). The first haptic device that can rumble is opened on
// the first buzz; without one, every buzz does nothing.
#pragma once

#include <SDL.h>

#include "engine/platform/vibration.h"

namespace engine {

class SdlVibration : public Vibration {
public:
    ~SdlVibration() override;
    void Vibrate(int milliseconds) override;

private:
    // Opens the haptic device once; false when there is none that rumbles.
    bool Open();

    bool tried_ = false;
    SDL_Haptic* haptic_ = nullptr;
};

}  // namespace engine
