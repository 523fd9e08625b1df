// PixelCanvas: a small software rasteriser for the game's procedural art.
//
// The sprites of the game are drawn by code, not loaded from files. A canvas is laid out in
// design units (the size an image has in the "hd" variant) and rasterised at a pixel scale, so
// the same drawing code yields the "hd", "md" and "sd" textures. Every shape is anti-aliased
// over one pixel and blended with straight-alpha "over" compositing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace game {

// One colour of the art, 8 bits per channel, straight (not premultiplied) alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Returns c with its alpha scaled by f (0..1); handy for soft shadows and highlights.
Rgba WithAlpha(Rgba c, float f);
// Linear mix of two colours, t = 0 gives a, t = 1 gives b.
Rgba Mix(Rgba a, Rgba b, float t);

// A finished texture: width × height pixels, rows top to bottom, 4 bytes (R, G, B, A) each.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at (x, y); x and y must be inside the image.
    Rgba At(int x, int y) const;
};

// A point in design units.
struct ArtPoint {
    float x = 0, y = 0;
};

class PixelCanvas {
public:
    // A transparent canvas of designWidth × designHeight units drawn at `scale` pixels a unit
    // (at least one pixel each way).
    PixelCanvas(float designWidth, float designHeight, float scale);

    float Width() const { return designWidth_; }
    float Height() const { return designHeight_; }

    // Replaces the whole canvas with a top-to-bottom gradient (the first step of a background).
    void VerticalGradient(Rgba top, Rgba bottom);
    // A soft round glow: full colour at the centre fading to nothing at `radius`.
    void RadialGlow(float cx, float cy, float radius, Rgba centre);

    void Circle(float cx, float cy, float r, Rgba c);
    void Ellipse(float cx, float cy, float rx, float ry, Rgba c);
    // A ring between radius r − thickness/2 and r + thickness/2.
    void Ring(float cx, float cy, float r, float thickness, Rgba c);
    void RoundedRect(float x0, float y0, float x1, float y1, float radius, Rgba c);
    // A thick line with round ends (also a stadium when the ends are far apart).
    void Capsule(float x0, float y0, float x1, float y1, float radius, Rgba c);
    // A filled polygon (any winding, non-zero rule).
    void Polygon(std::span<const ArtPoint> points, Rgba c);
    // Makes a round hole: what lies under the circle becomes transparent.
    void EraseCircle(float cx, float cy, float r);

    // Gives the pixels away; the canvas is empty afterwards.
    PixelImage Take();

private:
    // Rasterises the shape whose signed distance (in design units, negative inside) `sdf`
    // returns, inside the design-space box [x0, x1] × [y0, y1].
    template <typename Sdf>
    void Shape(float x0, float y0, float x1, float y1, Rgba c, Sdf sdf);
    template <typename Sdf, typename Paint>
    void Rasterise(float x0, float y0, float x1, float y1, Sdf sdf, Paint paint);
    void Blend(int x, int y, Rgba c, float coverage);

    float designWidth_;
    float designHeight_;
    float scale_;
    PixelImage image_;
};

}  // namespace game
