// The platform services of the page (browser.h): the device's motion, its vibration and the
// addresses the game opens, each in a new tab. The
// page has no system dialog in the game's style, so the held dialog stays and the game draws it,
// as on a desktop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <memory>

#include "engine/app/browser.h"
#include "engine/app/sdl/sdl_url_opener.h"
#include "engine/base/log.h"
#include "engine/platform/screen.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/vibration.h"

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
    // This emscripten never fills supportedFields: a missing reading arrives as NaN, and a
    // browser without the sensor sends nulls, which arrive as zeros. A device always feels
    // gravity, so a reading far below it is no reading (the arrow keys stay in charge).
    const double x = e->accelerationIncludingGravityX, y = e->accelerationIncludingGravityY,
                 z = e->accelerationIncludingGravityZ;
    if (std::isnan(x) || std::isnan(y) || std::isnan(z) || x * x + y * y + z * z < 1.0)
        return EM_FALSE;
    motion.seen = true;
    motion.x = static_cast<float>(-e->accelerationIncludingGravityX) / STANDARD_GRAVITY;
    motion.y = static_cast<float>(-e->accelerationIncludingGravityY) / STANDARD_GRAVITY;
    motion.z = static_cast<float>(-e->accelerationIncludingGravityZ) / STANDARD_GRAVITY;
    return EM_FALSE;
}

// The browser's vibration (a phone's motor); browsers without one, or that refuse it before
// the player's first touch, simply do nothing.
EM_JS(void, BrowserVibrate, (int milliseconds), {
    if (navigator.vibrate) navigator.vibrate(milliseconds);
});

class BrowserVibration : public Vibration {
public:
    void Vibrate(int milliseconds) override { BrowserVibrate(milliseconds); }
};

// A new tab that can neither reach nor navigate the game's page (no opener), and is told
// nothing of the game's address (no referrer). The browser's own pop-up rules apply: the game
// opens pages only right after a touch.
EM_JS(void, BrowserOpenTab, (const char* address),
      { window.open(UTF8ToString(address), "_blank", "noopener,noreferrer"); });

// The addresses the desktop would open (web pages, the store's web page for a store link).
class BrowserUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override {
        const std::string address = SdlUrlOpener::DesktopAddress(url);
        if (address.empty()) {
            Log::Warning("not opening an address of an unknown kind: " + url);
            return false;
        }
        BrowserOpenTab(address.c_str());
        return true;
    }
};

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
    // SDL's haptic rumble, which the window installs, reaches no motor in a page.
    Vibration::Install(std::make_unique<BrowserVibration>());
    // SDL's opener, which the window installs, keeps the new tab's way back to the game's page.
    UrlOpener::Install(std::make_unique<BrowserUrlOpener>());
}

}  // namespace engine

// The page's unsafe edges (its env(safe-area-inset-*): a notch, rounded corners, the home bar)
// in the canvas's pixels, from the start and after every change of the page's size (page.js).
extern "C" EMSCRIPTEN_KEEPALIVE void arbolada_safe_insets(int left, int top, int right,
                                                          int bottom) {
    engine::Screen::SetSafeInsets({left, top, right, bottom});
}
