// game/scenes/screen_fit.h — the world follows the screen's shape.
//
// The world's art is drawn for a 720 × 1280 portrait screen, 7.2 × 12.8 world units. On another
// shape the main camera shows at least that much (a taller phone sees more above and below, a
// tablet more at the sides), full-screen pictures grow to cover what it shows, and decorations
// that belong at an edge of the view keep to that edge. Each component works before its
// object's first frame and again whenever the screen changes size (a window resized).
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Camera;
}

namespace game {

/// World units the art is drawn for: the view of the 720 × 1280 design screen.
inline constexpr float DESIGN_VIEW_WIDTH = 7.2f;
inline constexpr float DESIGN_VIEW_HEIGHT = 12.8f;

/// On an orthographic camera: shows at least the design view, whatever the screen's shape.
class FitViewToScreen : public engine::Component {
public:
    /// The half-height that shows the whole design view on a screen of `width` × `height`.
    static float HalfHeightFor(int width, int height);

protected:
    void Awake() override { Apply(); }
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};

/// On a world picture drawn for the design view: scaled about its position so that it covers
/// the main camera's view (`extra` times the cover, for pictures that move about).
class CoverView : public engine::Component {
public:
    float extra = 1.0f;

protected:
    void Awake() override { Apply(); }
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
    float applied_ = 0;
};

/// Keeps its object `fromTopRight` world units left of and below the top-right corner of the
/// main camera's view, whatever the screen's shape (the moon of the menus' night, clear of the
/// titles and buttons, which keep to the middle of a taller screen).
class PinToViewCorner : public engine::Component {
public:
    engine::Vector2 fromTopRight{1.2f, 0.62f};

protected:
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
};

/// Moves its object by how far the main camera's top (edge +1) or bottom (edge −1) lies beyond
/// the design view's, so what was placed near that edge of the design view stays near it; a
/// fraction follows a point in between (−0.6: a point of a covering picture 0.6 of the way from
/// the middle down to the bottom edge, which the cover moves by 0.6 of the edge's shift).
class KeepToViewEdge : public engine::Component {
public:
    float edge = -1.0f;

protected:
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
    float base_ = 0;
    bool based_ = false;
};

}  // namespace game
