// engine/render/camera.h — the view of the world: what part of it the screen shows, and the
// conversions between screen pixels and world points.
//
// A Camera sits on a scene object and looks along +z from the object's position (the usual 2D
// set-up puts it at z = −10 looking at sprites at z = 0); it is never rotated. An orthographic
// camera shows a box `orthographicSize` world units high above and below its centre, as wide as
// the screen's aspect ratio makes it; a perspective one shows a frustum of `fieldOfView`
// degrees. Screen points are pixels from the lower left of the screen, with z the distance in
// front of the camera in world units; viewport points are 0..1 of the camera's viewport.
//
// The main camera is the first shown camera whose object is tagged "MainCamera" (Camera::Main).
// The renderer draws shown cameras in `depth` order, each over its viewport rectangle.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/shown_component.h"

namespace engine {

class Camera : public ShownComponent<Camera> {
public:
    /// The tag that marks the main camera's object.
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    bool orthographic = true;
    /// Half the visible height in world units (orthographic only).
    float orthographicSize = 5.0f;
    /// Vertical field of view in degrees (perspective only).
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    /// Draw order among cameras: higher draws later, on top.
    float depth = 0.0f;
    /// The colour the camera clears its viewport with.
    Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    /// The part of the screen the camera draws into, in 0..1 of the screen from the lower left.
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    /// Screen pixels (x right, y up) the camera's picture is drawn moved by, for a short shake.
    /// Only the drawing moves: touches, the conversions below and every bound ignore it, so a
    /// shake never changes what happens in the world.
    Vector2 drawShift{0.0f, 0.0f};

    /// Width of the camera's viewport in pixels (the screen width for a full-screen camera).
    int PixelWidth() const;
    /// Height of the camera's viewport in pixels.
    int PixelHeight() const;
    /// Width over height of the viewport.
    float Aspect() const;

    /// World point at screen pixel (x, y), `screen.z` world units in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// Screen pixel of a world point; z is its distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// World point at viewport point (x, y in 0..1), `viewport.z` in front of the camera.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    /// Viewport point (0..1) of a world point; z is its distance in front of the camera.
    Vector3 WorldToViewportPoint(Vector3 world) const;

    /// The main camera (see above), or null when none is shown.
    static Camera* Main();
    /// Fills `out` with every shown camera in draw order (by depth, then in the order they were
    /// shown).
    static void AllCameras(std::vector<Camera*>& out);
    /// The same as a new vector (allocates: per-frame code keeps a vector and fills it).
    static std::vector<Camera*> AllCameras() {
        std::vector<Camera*> out;
        AllCameras(out);
        return out;
    }

private:
    // Half-size of the visible world rectangle at `distance` in front of the camera.
    Vector2 HalfExtentsAt(float distance) const;
};

}  // namespace engine
