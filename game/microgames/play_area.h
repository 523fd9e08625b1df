// game/microgames/play_area.h — the part of the world a player can reach during play.
//
// The micro-games place their pieces where a finger can get at them: inside what the main
// camera shows, and clear of the session's bar and meters, which lie over the world along the
// top of the screen (and of anything the session keeps along the bottom). The bands are read
// from the session's widgets each time, so the area follows the screen's shape and the layout.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Camera;
}

namespace game {

class Games;

/// A world rectangle, lower-left and upper-right corners.
struct WorldArea {
    engine::Vector2 min;
    engine::Vector2 max;

    /// This area less `halfSize` on every side, so a box of that half-size centred anywhere in
    /// the result lies wholly inside; an axis too narrow for the box collapses to its middle.
    WorldArea Inset(engine::Vector2 halfSize) const;
    /// The part shared with `other` (collapsed to a point between them when they do not meet).
    WorldArea Intersect(const WorldArea& other) const;
};

/// What `camera` shows of the world at depth 0, less the bands under `game`'s bar and meters
/// (the time and energy meters and the shown panel's controls); without a session, all of it.
WorldArea ReachablePlayArea(const engine::Camera& camera, const Games* game);

}  // namespace game
