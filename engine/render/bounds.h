// engine/render/bounds.h — an axis-aligned box given by its centre and half-size, as sprite
// bounds are reported (world units).
#pragma once

#include "engine/core/math.h"

namespace engine {

/// An axis-aligned box; `extents` is half the size on each axis.
struct Bounds {
    Vector3 center;
    Vector3 extents;

    /// Full width, height and depth.
    Vector3 Size() const { return {extents.x * 2, extents.y * 2, extents.z * 2}; }
    /// The lower-left-near corner.
    Vector3 Min() const {
        return {center.x - extents.x, center.y - extents.y, center.z - extents.z};
    }
    /// The upper-right-far corner.
    Vector3 Max() const {
        return {center.x + extents.x, center.y + extents.y, center.z + extents.z};
    }
    /// True when the point lies inside or on the border in x and y (depth is ignored: 2D).
    bool Contains2D(Vector2 p) const {
        return p.x >= center.x - extents.x && p.x <= center.x + extents.x &&
               p.y >= center.y - extents.y && p.y <= center.y + extents.y;
    }
};

}  // namespace engine
