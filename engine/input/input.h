// engine/input/input.h — touches, the device's acceleration and the back key, as the game's
// code reads them each frame.
//
// Input is a process-wide service read from components (`Input::TouchCount()`,
// `Input::GetTouch(0)`). Nothing reaches it directly from a device: SDL, the script driver and
// tests queue events through InputInjector, and Input::BeginFrame() — the runtime's
// frame-start system (Attach), run before any component's frame call — turns the queue into
// this frame's touches. So a frame always sees one consistent state, and a finger that goes
// down and up between two frames still shows its began and its ended phase on two frames.
//
// Coordinates are screen pixels with the origin at the BOTTOM left and y growing upwards, the
// convention cameras and widgets use (Camera::ScreenToWorldPoint, RectTransform). Drivers that
// speak top-left pixels (the script driver) convert with Input::FromTopLeft.
//
// Routing a touch that begins: the widget layer is asked first (SetWidgetHandler, installed by
// engine/ui); a touch a widget takes is kept from the world. Otherwise the collider picker
// (SetColliderPicker, installed by engine/physics) names the object under the finger, and every
// component of that object that implements TouchReceiver gets OnTouchDown(), right after the
// touches are updated and before the frame's Update calls.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GameObject;
class Runtime;

/// Where a finger is in its life; the names follow the usual touch APIs.
enum class TouchPhase {
    Began,       ///< went down in this frame
    Moved,       ///< moved since the last frame
    Stationary,  ///< down, not moved since the last frame
    Ended,       ///< lifted in this frame; gone the next frame
    Canceled,    ///< taken away by the system (a call, the app covered); gone the next frame
};

/// One finger during the current frame.
struct Touch {
    int fingerId = 0;  ///< stable while the finger is down
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;       ///< pixels, bottom-left origin
    Vector2 deltaPosition;  ///< movement since the last frame, pixels
};

/// Implemented by components that react to a touch beginning on their object's collider (the
/// physics module decides what is under the finger).
class TouchReceiver {
public:
    virtual ~TouchReceiver() = default;
    /// A touch began on this object, and no widget took it.
    virtual void OnTouchDown() = 0;
};

/// Queues device events for the next Input::BeginFrame(). SDL, the script driver and tests all
/// feed input through here, so the game cannot tell them apart.
class InputInjector {
public:
    /// A finger goes down at `position` (bottom-left pixels).
    static void TouchDown(int fingerId, Vector2 position);
    /// A finger that is down moves to `position`.
    static void TouchMove(int fingerId, Vector2 position);
    /// A finger is lifted (at its last position).
    static void TouchUp(int fingerId);
    /// The system takes a finger away.
    static void TouchCancel(int fingerId);
    /// The device's acceleration in units of gravity (lying flat face up: (0, 0, −1)).
    static void SetAcceleration(Vector3 acceleration);
    /// The back key (escape on a desktop) is pressed.
    static void PressBack();
};

/// What the frame's code reads.
class Input {
public:
    /// How many fingers this frame knows (including those that ended in it).
    static int TouchCount();
    /// Finger `index` (0 … TouchCount() − 1) in the order they went down.
    static const Touch& GetTouch(int index);
    /// All touches of this frame.
    static std::span<const Touch> Touches();
    /// The device's acceleration in units of gravity.
    static Vector3 Acceleration();
    /// True during the frame in which the back key went down.
    static bool BackKeyDown();

    /// True when the touch with `fingerId` began on a widget, which keeps it from the world.
    static bool IsTakenByWidget(int fingerId);

    /// Applies the queued events and routes new touches; runs once per frame before the
    /// components' frame calls (see Attach).
    static void BeginFrame();

    /// Clears the input state (and the collider picker of an earlier runtime's physics) and
    /// hooks BeginFrame into `runtime` as a frame-start system. The program and the test driver
    /// call it once, right after making the runtime.
    static void Attach(Runtime& runtime);

    /// Forgets every finger, the queue, the back key and the acceleration (new runtime, tests).
    static void Reset();

    /// Converts a top-left pixel position (scripts, SDL) into the bottom-left convention.
    static Vector2 FromTopLeft(Vector2 topLeft, int screenHeight);

    /// Asked for every touch of a frame before the world; returns true when a widget takes the
    /// touch. Only the answer for the began phase decides whether the finger is the widgets'.
    using WidgetHandler = std::function<bool(const Touch&)>;
    static void SetWidgetHandler(WidgetHandler handler);

    /// Names the object whose collider lies under a screen point, or null; skips objects on the
    /// layer "Ignore Raycast". Installed by the physics module.
    using ColliderPicker = std::function<GameObject*(Vector2 screenPosition)>;
    static void SetColliderPicker(ColliderPicker picker);
};

}  // namespace engine
