// engine/ui/graphic.h — the visible widgets: Graphic (anything drawn in a canvas), Image and
// Text.
//
// A Graphic draws over its object's RectTransform rectangle in its `color` (alpha included).
// With `raycastTarget` on it also takes the touches that land on it, which keeps them from the
// widgets under it and from the world: on by default for images, off for labels, so that a
// score label over the play field never swallows a touch. Image draws a sprite (or a plain
// rectangle without one); Text draws a string in a font size, with an alignment inside the
// rectangle and optional wrapping at its width, shrinking its font to fit the rectangle (best
// fit, engine/ui/text_layout.h). Text is UTF-8.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/sprite.h"
#include "engine/ui/text_layout.h"

namespace engine {

class RectTransform;

/// The relative luminance of a colour (0 black … 1 white, alpha ignored), as the readability
/// guidelines for text define it.
float RelativeLuminance(Color c);
/// How well text of one colour reads on the other: 1 (the same) … 21 (black on white). Text
/// wants at least TEXT_CONTRAST.
float ContrastRatio(Color a, Color b);
inline constexpr float TEXT_CONTRAST = 4.5f;
/// What `top` looks like drawn with its alpha over the opaque `under`.
Color Over(Color top, Color under);

class Graphic : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Takes touches landing on it (and hides them from what lies below).
    bool raycastTarget = true;

    /// The rectangle it draws in; its object must carry a RectTransform.
    RectTransform& rectTransform() const;
};

class Image : public Graphic {
public:
    /// Drawn stretched over the rectangle; null draws a plain rectangle of `color`.
    SpritePtr sprite;
    /// Keeps the sprite's aspect ratio inside the rectangle instead of stretching it.
    bool preserveAspect = false;
    /// Keeps the sprite's aspect ratio and covers the whole rectangle, cutting off what lies
    /// beyond it (a full-screen picture on a screen of another shape).
    bool envelopeAspect = false;
};

/// Where text sits inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class FontStyle { Normal, Bold };

class Text : public Graphic {
public:
    std::string text;
    /// Height of a line in canvas units.
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    /// Breaks lines at the rectangle's width; off, the text keeps to its own lines.
    bool wrap = true;
    /// Shrinks the font, down to the floor, until the text fits the rectangle; at the floor what
    /// does not fit ends in "…". Off, the text is drawn at its font size whatever its box.
    bool bestFit = true;
    /// The floor of best fit in canvas units; 0 takes 60 % of fontSize.
    int minFontSize = 0;
    /// A word too wide for the box even at the floor is broken between its letters; off, the
    /// text ends in "…" there instead (a name in a list row), which check-layout accepts.
    bool breakWords = true;

    Text() { raycastTarget = false; }

    /// The smallest size best fit may draw, canvas units.
    int FloorSize() const;
    /// The text fitted into a box of `boxPixels` on a canvas of `pixelsPerUnit` screen pixels
    /// per canvas unit, with the installed font metrics. Worked out again only when the text,
    /// the box or the settings change, so asking every frame costs a comparison.
    const TextFit& Fitted(Vector2 boxPixels, float pixelsPerUnit) const;

private:
    struct FitKey {
        std::string text;
        float width = -1, height = -1, scale = 0;
        int fontSize = 0, minFontSize = 0;
        bool wrap = false, bestFit = false, bold = false, breakWords = true;
        const FontMetrics* metrics = nullptr;
    };
    mutable FitKey fitKey_;
    mutable TextFit fit_;
};

}  // namespace engine
