// The platform services of the page (browser.h): the device's motion and the page's dialog.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/app/browser.h"
#include "engine/platform/native_dialog.h"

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

EM_JS(void, ShowPageDialog,
      (int generation, const char* title, const char* message, const char* negative,
       const char* neutral, const char* positive, int cancelable),
      {
          Module.arboladaDialog.show(
              generation, UTF8ToString(title), UTF8ToString(message),
              [ UTF8ToString(negative), UTF8ToString(neutral), UTF8ToString(positive) ],
              !!cancelable);
      });

// A panel of the page over the canvas, answered by a tap; the game goes on beneath it, as with
// the system's own dialog on a phone.
class PageDialog : public NativeDialog {
public:
    void ShowAlert(AlertDialog dialog) override {
        ++generation_;
        open_ = std::move(dialog);
        ShowPageDialog(generation_, open_->title.c_str(), open_->message.c_str(),
                       open_->negative.label.c_str(), open_->neutral.label.c_str(),
                       open_->positive.label.c_str(), open_->cancelable ? 1 : 0);
    }

    void Answer(int generation, int button) {
        if (generation != generation_ || !open_) return;  // a dialog replaced since
        static const DialogAnswer ANSWERS[] = {DialogAnswer::Negative, DialogAnswer::Neutral,
                                               DialogAnswer::Positive, DialogAnswer::Cancel};
        if (button < 0 || button > 3) return;
        if (ANSWERS[button] == DialogAnswer::Cancel && !open_->cancelable) return;
        AlertDialog answered = std::move(*open_);
        open_.reset();
        Deliver(answered, ANSWERS[button]);
    }

private:
    int generation_ = 0;
    std::optional<AlertDialog> open_;
};

PageDialog* pageDialog = nullptr;

}  // namespace

bool BrowserAcceleration(float* x, float* y, float* z) {
    if (!motion.seen) return false;
    *x = motion.x;
    *y = motion.y;
    *z = motion.z;
    return true;
}

void InstallBrowserPlatform(bool personPlays) {
    emscripten_set_devicemotion_callback(nullptr, EM_FALSE, OnMotion);
    // A script answers the headless dialog, as on the desktop.
    if (!personPlays) return;
    auto dialog = std::make_unique<PageDialog>();
    pageDialog = dialog.get();
    NativeDialog::Install(std::move(dialog));
}

}  // namespace engine

// The page's panel tells which button was pressed: 0 negative, 1 neutral, 2 positive, 3 closed.
extern "C" EMSCRIPTEN_KEEPALIVE void arbolada_dialog_answer(int generation, int button) {
    if (engine::pageDialog && &engine::NativeDialog::Current() == engine::pageDialog)
        engine::pageDialog->Answer(generation, button);
}
