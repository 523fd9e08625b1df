// engine/render/sprite_renderer.h — draws a sprite at its object's place in the world.
//
// The renderer draws every shown, enabled SpriteRenderer once per camera, sorted by
// `sortingOrder` (higher on top), then by depth (larger z behind), tinted by `color` (alpha
// included). GetBounds() gives the world box the sprite covers, which the game uses to size and
// place things; it follows the object's position, rotation about z and scale (parents
// included).
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/render/bounds.h"
#include "engine/render/shown_component.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public ShownComponent<SpriteRenderer> {
public:
    /// The picture drawn; none draws nothing and has empty bounds at the object's position.
    SpritePtr sprite;
    /// Multiplied into the sprite's pixels; alpha 0 makes it invisible.
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool flipX = false;
    bool flipY = false;
    /// Draw order among sprites: higher draws later, on top.
    int sortingOrder = 0;

    /// The world box the sprite covers (axis-aligned around a rotated sprite).
    Bounds GetBounds() const;

    /// Fills `out` with every shown sprite renderer in draw order: by sortingOrder, then far
    /// (larger z) to near, then in the order they were shown. The renderer calls it once per
    /// frame with the same vector.
    static void DrawList(std::vector<SpriteRenderer*>& out);
    /// The same as a new vector (allocates: per-frame code keeps a vector and fills it).
    static std::vector<SpriteRenderer*> DrawList() {
        std::vector<SpriteRenderer*> out;
        DrawList(out);
        return out;
    }
};

}  // namespace engine
