// SdlInput: reads SDL's events once per frame and hands them on as plain input events.
//
// The mouse is the first finger (button down, motion while held, button up); SDL touch events
// are further fingers (ids from 1 up); Escape and the Android back key are the back key; the
// device's accelerometer comes through SDL's sensor interface when there is one, and on a
// desktop without one the arrow keys tilt the device (held keys add ±0.5 g on x or y to a
// resting −1 g on z), so the game can notice "moving the device". Text typing and editing
// keys are passed on for input fields. Coordinates are window pixels from the top left.
#pragma once

#include <string>
#include <vector>

typedef struct _SDL_Sensor SDL_Sensor;

namespace engine {

enum class InputEventKind {
    FingerDown,
    FingerMove,
    FingerUp,
    Back,       // the back key went down
    Text,       // typed UTF-8 text
    Backspace,  // editing keys of a focused input field
    Delete,
    Left,
    Right,
    Home,
    End,
    Enter,
    Resized,  // the window changed size: x, y are the new width and height
    Quit,     // the window was closed
};

struct InputEvent {
    InputEventKind kind = InputEventKind::Quit;
    int finger = 0;  // 0 = the mouse or the first touch
    float x = 0, y = 0;
    std::string text;
};

class SdlInput {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Drains SDL's queue; the events of this frame are then in Events().
    void Poll(int windowWidth, int windowHeight);
    const std::vector<InputEvent>& Events() const { return events_; }

    // The device's acceleration in g (x right, y up, z out of the screen): the sensor when
    // there is one, otherwise the arrow keys' tilt.
    void Acceleration(float* x, float* y, float* z) const;
    bool HasSensor() const { return sensor_ != nullptr; }

private:
    std::vector<InputEvent> events_;
    SDL_Sensor* sensor_ = nullptr;
    bool mouseDown_ = false;
    long long touchIds_[8] = {};  // SDL finger id per finger slot 1..8, 0 = free
};

}  // namespace engine
