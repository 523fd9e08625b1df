// The platform services of the page (browser.h): the device's motion. The page has no system
// dialog in the game's style, so the held dialog stays and the game draws it, as on a desktop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "engine/app/browser.h"

namespace engine {
namespace {

constexpr float STANDARD_GRAVITY = 9.80665f;

struct Motion {
    bool seen = false;
    float x = 0, y = 0, z = -1;
};
Motion motion;

// The page reports the reaction to gravity (lying face up: z = +9.8 m/s²); the game's axes are
// the same but count the pull itself in g (lying face up: z = −1).
EM_BOOL OnMotion(int, const EmscriptenDeviceMotionEvent* e, void*) {
    if (!(e->supportedFields &
          EMSCRIPTEN_DEVICE_MOTION_EVENT_SUPPORTS_ACCELERATION_INCLUDING_GRAVITY))
        return EM_FALSE;
    motion.seen = true;
    motion.x = static_cast<float>(-e->accelerationIncludingGravityX) / STANDARD_GRAVITY;
    motion.y = static_cast<float>(-e->accelerationIncludingGravityY) / STANDARD_GRAVITY;
    motion.z = static_cast<float>(-e->accelerationIncludingGravityZ) / STANDARD_GRAVITY;
    return EM_FALSE;
}

}  // namespace

bool BrowserAcceleration(float* x, float* y, float* z) {
    if (!motion.seen) return false;
    *x = motion.x;
    *y = motion.y;
    *z = motion.z;
    return true;
}

void InstallBrowserPlatform() {
    emscripten_set_devicemotion_callback(nullptr, EM_FALSE, OnMotion);
}

}  // namespace engine
