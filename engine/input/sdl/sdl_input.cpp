/*
 * Turns SDL's event queue into a flat list of input events and answers tilt queries. The
 * constructor opens an accelerometer if it finds one; Poll then empties SDL's queue, rewriting
 * mouse, touch, key, text and window events in arrival order, and the list stays readable until
 * the next Poll clears it. Mouse button and finger slot state outlives a single Poll, so a drag
 * can span many frames. Acceleration bypasses the list and reads the sensor or the keyboard state
 * at the moment of the call.
 */
#include "engine/input/sdl/sdl_input.h"

#include <SDL.h>

namespace engine {

namespace {
constexpr float STANDARD_GRAVITY = 9.80665f;
// Right held alone gives 0.5 on x; left and right held together cancel to 0.
constexpr float KEY_TILT_G = 0.5f;
}  // namespace

SdlInput::SdlInput() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        // Stops at the first accelerometer that opens; one that fails to open leaves sensor_ null,
        // so the search goes on. With none, Acceleration falls back to the keys.
        for (int i = 0; i < SDL_NumSensors() && !sensor_; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) sensor_ = SDL_SensorOpen(i);
    }
    // Touches also arrive as synthetic mouse events; we read touches ourselves.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The reverse direction: without this a mouse press could also arrive as a finger and be
    // reported twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Makes Android deliver the back button as SDLK_AC_BACK, which Poll handles, instead of
    // leaving the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

SdlInput::~SdlInput() {
    // The sensor must be closed before its subsystem goes down.
    if (sensor_) SDL_SensorClose(sensor_);
    SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

void SdlInput::Poll(int windowWidth, int windowHeight) {
    events_.clear();
    SDL_Event e;
    auto push = [&](InputEventKind kind, int finger, float x, float y) {
        InputEvent ev;
        ev.kind = kind;
        ev.finger = finger;
        ev.x = x;
        ev.y = y;
        events_.push_back(std::move(ev));
    };
    // The mouse comes in window units, which differ from the drawing's pixels where the window
    // draws at a pixel ratio above 1 (a page on a phone); fingers come as fractions.
    auto mouse = [&](Uint32 windowId, int x, int y, float* outX, float* outY) {
        // An unknown window keeps these defaults, a scale of 1. Otherwise, with a window 400 units
        // wide drawn at 800 pixels, x = 100 becomes 200.
        int w = windowWidth, h = windowHeight;
        if (SDL_Window* window = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(window, &w, &h);
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
        *outX = w > 0 ? fx * static_cast<float>(windowWidth) / static_cast<float>(w) : fx;
        *outY = h > 0 ? fy * static_cast<float>(windowHeight) / static_cast<float>(h) : fy;
    };
    float mx = 0, my = 0;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                push(InputEventKind::Quit, 0, 0, 0);
                break;
            case SDL_WINDOWEVENT:
                // SIZE_CHANGED also fires when the program itself resizes the window, unlike
                // SDL_WINDOWEVENT_RESIZED.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    push(InputEventKind::Resized, 0, static_cast<float>(e.window.data1),
                         static_cast<float>(e.window.data2));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                    mouseDown_ = true;
                    mouse(e.button.windowID, e.button.x, e.button.y, &mx, &my);
                    push(InputEventKind::FingerDown, 0, mx, my);
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
                    mouse(e.motion.windowID, e.motion.x, e.motion.y, &mx, &my);
                    push(InputEventKind::FingerMove, 0, mx, my);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Requires a press that was taken, so a FingerUp for finger 0 always follows its
                // FingerDown.
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    mouse(e.button.windowID, e.button.x, e.button.y, &mx, &my);
                    push(InputEventKind::FingerUp, 0, mx, my);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Shifted by one because 0 marks a free slot and SDL may number a finger 0.
                long long id = static_cast<long long>(e.tfinger.fingerId) + 1;
                int slot = -1;
                for (int i = 0; i < 8; ++i)
                    if (touchIds_[i] == id) slot = i;
                // Only a down claims a slot, the lowest free one.
                if (slot < 0 && e.type == SDL_FINGERDOWN)
                    for (int i = 0; i < 8 && slot < 0; ++i)
                        if (touchIds_[i] == 0) {
                            slot = i;
                            touchIds_[i] = id;
                        }
                // A ninth finger, or a motion or lift with no known down, is dropped.
                if (slot < 0) break;
                float x = e.tfinger.x * static_cast<float>(windowWidth),
                      y = e.tfinger.y * static_cast<float>(windowHeight);
                InputEventKind kind = e.type == SDL_FINGERDOWN ? InputEventKind::FingerDown
                                      : e.type == SDL_FINGERUP ? InputEventKind::FingerUp
                                                               : InputEventKind::FingerMove;
                // Frees the slot for a later finger; `slot` still names this one for the push
                // below. Slot 0 is reported as finger 1, since 0 is the mouse.
                if (kind == InputEventKind::FingerUp) touchIds_[slot] = 0;
                push(kind, slot + 1, x, y);
                break;
            }
            case SDL_KEYDOWN:
                switch (e.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:
                        // Holding the key yields one Back; the editing keys below let repeats
                        // through, so a held Backspace keeps deleting.
                        if (!e.key.repeat) push(InputEventKind::Back, 0, 0, 0);
                        break;
                    case SDLK_BACKSPACE:
                        push(InputEventKind::Backspace, 0, 0, 0);
                        break;
                    case SDLK_DELETE:
                        push(InputEventKind::Delete, 0, 0, 0);
                        break;
                    case SDLK_LEFT:
                        push(InputEventKind::Left, 0, 0, 0);
                        break;
                    case SDLK_RIGHT:
                        push(InputEventKind::Right, 0, 0, 0);
                        break;
                    case SDLK_HOME:
                        push(InputEventKind::Home, 0, 0, 0);
                        break;
                    case SDLK_END:
                        push(InputEventKind::End, 0, 0, 0);
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        push(InputEventKind::Enter, 0, 0, 0);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_TEXTINPUT: {
                // Built by hand because `push` carries no text. The string copies the characters,
                // which the next polled event would overwrite.
                InputEvent ev;
                ev.kind = InputEventKind::Text;
                ev.text = e.text.text;
                events_.push_back(std::move(ev));
                break;
            }
            default:
                break;
        }
    }
}

// Both sources advance only as SDL pumps its events, so Poll should run first for a current value.
void SdlInput::Acceleration(float* x, float* y, float* z) const {
    if (sensor_) {
        // SDL reports m/s², so 9.80665 becomes 1 g.
        float data[3] = {0, 0, 0};
        SDL_SensorGetData(sensor_, data, 3);
        *x = data[0] / STANDARD_GRAVITY;
        *y = data[1] / STANDARD_GRAVITY;
        *z = data[2] / STANDARD_GRAVITY;
        return;
    }
    // The arrow keys double as caret keys in input fields; only a tilt of the device while
    // no field has focus matters to the game, and the field ignores the acceleration.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    *x = (keys[SDL_SCANCODE_RIGHT] ? KEY_TILT_G : 0.0f) -
         (keys[SDL_SCANCODE_LEFT] ? KEY_TILT_G : 0.0f);
    *y =
        (keys[SDL_SCANCODE_UP] ? KEY_TILT_G : 0.0f) - (keys[SDL_SCANCODE_DOWN] ? KEY_TILT_G : 0.0f);
    *z = -1.0f;
}

}  // namespace engine
