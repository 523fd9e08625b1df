// game/microgames/camera_extensions.h — the visible world rectangle of a camera.
//
// The micro-games place and wrap their pieces by the part of the world the main camera shows.
// Only an orthographic camera has a fixed rectangle; for any other the extents are zero, so the
// rectangle collapses to the camera's own (x, y).
#pragma once

#include "engine/core/math.h"

namespace engine {
class Camera;
}

namespace game {

class CameraExtensions {
public:
    /// Half-width and half-height of the visible rectangle: (size × screen width / screen
    /// height, size) for an orthographic camera, (0, 0) otherwise.
    static engine::Vector2 Extents(const engine::Camera& camera);
    /// Lower-left corner of the visible rectangle, in world units.
    static engine::Vector2 BoundsMin(const engine::Camera& camera);
    /// Upper-right corner of the visible rectangle, in world units.
    static engine::Vector2 BoundsMax(const engine::Camera& camera);
};

}  // namespace game
