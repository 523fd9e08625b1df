/*
 * Turns shapes given in design units into anti-aliased RGBA pixels. A shape method works out a
 * bounding box and a signed distance function, negative inside, and Shape hands both to Rasterise,
 * which turns distance into coverage for Blend to composite. EraseCircle uses the same loop but
 * lowers alpha, while the gradient and the glow run their own loops. Everything writes to one
 * shared image, so call order is paint order, and Take ends the drawing by moving that image out.
 */
#include "game/assets/pixel_canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"

namespace game {

namespace {

std::uint8_t ToByte(float v) {
    // Adding 0.5 before the cast rounds to nearest; clamping first keeps the sum at 255.5 or less,
    // so it cannot overflow the byte.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// The first of the four bytes of pixel (x, y) in an image `width` pixels wide.
std::size_t ByteIndex(int x, int y, int width) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
           4;
}

// The middle of pixel column (or row) `p`.
float Middle(int p) {
    return static_cast<float>(p) + 0.5f;
}

}  // namespace

Rgba WithAlpha(Rgba c, float f) {
    // The factor is clamped, so a value above 1 leaves the alpha as it was instead of raising it.
    c.a = ToByte(c.a * std::clamp(f, 0.0f, 1.0f));
    return c;
}

Rgba Mix(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The bytes promote to int, so q - p may be negative and the mix works downwards too: 20 to 10
    // at t = 0.25 gives 17.5, stored as 18.
    auto lerp = [t](std::uint8_t p, std::uint8_t q) { return ToByte(p + (q - p) * t); };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

Rgba PixelImage::At(int x, int y) const {
    ENGINE_ASSERT(x >= 0 && y >= 0 && x < width && y < height,
                  "PixelImage::At: pixel outside image");
    const std::uint8_t* p = &rgba[ByteIndex(x, y, width)];
    return {p[0], p[1], p[2], p[3]};
}

PixelCanvas::PixelCanvas(float designWidth, float designHeight, float scale)
    : designWidth_(designWidth), designHeight_(designHeight), scale_(scale) {
    ENGINE_ASSERT(designWidth > 0 && designHeight > 0 && scale > 0,
                  "PixelCanvas: sizes must be > 0");
    // Rounds to the nearest pixel, so 10 units at scale 0.75 make 7.5 and then 8 pixels; the floor
    // of 1 keeps tiny images from vanishing.
    image_.width = std::max(1, static_cast<int>(std::lround(designWidth * scale)));
    image_.height = std::max(1, static_cast<int>(std::lround(designHeight * scale)));
    // The index of the row just past the end equals the total byte count. Zero bytes make every
    // pixel transparent.
    image_.rgba.assign(ByteIndex(0, image_.height, image_.width), 0);
}

void PixelCanvas::Blend(int x, int y, Rgba c, float coverage) {
    float sa = c.a / 255.0f * coverage;
    // Besides saving work, this keeps the division by oa below valid, as oa is never smaller than
    // sa.
    if (sa <= 0.0f) return;
    std::uint8_t* p = &image_.rgba[ByteIndex(x, y, image_.width)];
    float da = p[3] / 255.0f;
    float oa = sa + da * (1.0f - sa);
    auto channel = [&](std::uint8_t s, std::uint8_t d) {
        // Weighs both colours by their alpha and divides by the result's alpha, because the image
        // stores straight colour. Half-covered white over a transparent pixel stays 255 with alpha
        // 128; over opaque black it becomes 128 with alpha 255.
        return ToByte((s * sa + d * da * (1.0f - sa)) / oa);
    };
    p[0] = channel(c.r, p[0]);
    p[1] = channel(c.g, p[1]);
    p[2] = channel(c.b, p[2]);
    p[3] = ToByte(oa * 255.0f);
}

// Template bodies can live in this .cpp because they are private and used only here. The sdf is
// sampled once per pixel, at its middle, and paint is called only where coverage is above zero.
template <typename Sdf, typename Paint>
void PixelCanvas::Rasterise(float x0, float y0, float x1, float y1, Sdf sdf, Paint paint) {
    // One pixel of anti-aliasing, expressed in design units.
    const float aa = 1.0f / scale_;
    // The box grows by one pixel per side so the soft edge outside the shape is visited, then is
    // cut to the image, so shapes may hang over the border.
    int px0 = std::max(0, static_cast<int>(std::floor((x0 - aa) * scale_)));
    int py0 = std::max(0, static_cast<int>(std::floor((y0 - aa) * scale_)));
    int px1 = std::min(image_.width - 1, static_cast<int>(std::ceil((x1 + aa) * scale_)));
    int py1 = std::min(image_.height - 1, static_cast<int>(std::ceil((y1 + aa) * scale_)));
    for (int py = py0; py <= py1; ++py) {
        float y = Middle(py) * aa;
        for (int px = px0; px <= px1; ++px) {
            float x = Middle(px) * aa;
            float d = sdf(x, y);
            // Distance is measured in pixels here: an edge through the pixel's middle gives 0.5,
            // half a pixel inside gives 1 and half a pixel outside gives 0.
            float coverage = std::clamp(0.5f - d / aa, 0.0f, 1.0f);
            if (coverage > 0.0f) paint(px, py, coverage);
        }
    }
}

template <typename Sdf>
void PixelCanvas::Shape(float x0, float y0, float x1, float y1, Rgba c, Sdf sdf) {
    Rasterise(x0, y0, x1, y1, sdf,
              [&](int px, int py, float coverage) { Blend(px, py, c, coverage); });
}

void PixelCanvas::EraseCircle(float cx, float cy, float r) {
    Rasterise(
        cx - r, cy - r, cx + r, cy + r,
        [=](float x, float y) { return Length(x - cx, y - cy) - r; },
        [&](int px, int py, float coverage) {
            std::uint8_t& a = image_.rgba[ByteIndex(px, py, image_.width) + 3];
            // Only alpha is scaled, so rim pixels fade by their coverage and the colour bytes stay
            // behind in the hole.
            a = ToByte(a * (1.0f - coverage));
        });
}

void PixelCanvas::VerticalGradient(Rgba top, Rgba bottom) {
    for (int py = 0; py < image_.height; ++py) {
        // Sampled at row middles, so neither end colour is hit exactly: 4 rows use t = 0.125,
        // 0.375, 0.625 and 0.875.
        Rgba row = Mix(top, bottom, Middle(py) / static_cast<float>(image_.height));
        std::uint8_t* p = &image_.rgba[ByteIndex(0, py, image_.width)];
        for (int px = 0; px < image_.width; ++px, p += 4) {
            p[0] = row.r;
            p[1] = row.g;
            p[2] = row.b;
            p[3] = row.a;
        }
    }
}

void PixelCanvas::RadialGlow(float cx, float cy, float radius, Rgba centre) {
    const float aa = 1.0f / scale_;
    int px0 = std::max(0, static_cast<int>((cx - radius) * scale_));
    int py0 = std::max(0, static_cast<int>((cy - radius) * scale_));
    int px1 = std::min(image_.width - 1, static_cast<int>((cx + radius) * scale_) + 1);
    int py1 = std::min(image_.height - 1, static_cast<int>((cy + radius) * scale_) + 1);
    for (int py = py0; py <= py1; ++py) {
        for (int px = px0; px <= px1; ++px) {
            float d = Length(Middle(px) * aa - cx, Middle(py) * aa - cy) / radius;
            if (d >= 1.0f) continue;
            // Squaring makes the falloff soft at the rim: halfway out, a quarter of the centre's
            // strength is left.
            float f = 1.0f - d;
            Blend(px, py, centre, f * f);
        }
    }
}

void PixelCanvas::Circle(float cx, float cy, float r, Rgba c) {
    Shape(cx - r, cy - r, cx + r, cy + r, c,
          [=](float x, float y) { return Length(x - cx, y - cy) - r; });
}

void PixelCanvas::Ellipse(float cx, float cy, float rx, float ry, Rgba c) {
    // Distance approximation by the gradient of the implicit function; exact enough for art.
    Shape(cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float x, float y) {
        float nx = (x - cx) / rx, ny = (y - cy) / ry;
        float k = Length(nx, ny);
        float g = Length(nx / rx, ny / ry);
        // Zero on the outline, where k is 1, and most accurate near it, which is where the
        // anti-aliasing needs it. At the exact centre g is 0, so the smaller radius stands in as
        // the depth and avoids 0 / 0.
        return g > 0.0f ? (k * k - 1.0f) / (2.0f * g * std::max(k, 1e-3f)) : -std::min(rx, ry);
    });
}

void PixelCanvas::Ring(float cx, float cy, float r, float thickness, Rgba c) {
    float h = thickness * 0.5f;
    // Distance to the middle line of the band, less half its thickness: with r 10 and thickness 4,
    // a point 7 from the centre is 1 unit outside.
    Shape(cx - r - h, cy - r - h, cx + r + h, cy + r + h, c,
          [=](float x, float y) { return std::abs(Length(x - cx, y - cy) - r) - h; });
}

void PixelCanvas::RoundedRect(float x0, float y0, float x1, float y1, float radius, Rgba c) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // A radius beyond half the shorter side would break the corner formula; a 20 × 10 box asked
    // for 8 gets 5 and has fully round ends.
    radius = std::min({radius, hx, hy});
    Shape(x0, y0, x1, y1, c, [=](float x, float y) {
        // Folds the point into one quadrant and measures from the corner circle's centre. The
        // first term below covers the corners and the outside, the second the depth inside.
        float qx = std::abs(x - cx) - hx + radius, qy = std::abs(y - cy) - hy + radius;
        return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
               radius;
    });
}

void PixelCanvas::Capsule(float x0, float y0, float x1, float y1, float radius, Rgba c) {
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    Shape(std::min(x0, x1) - radius, std::min(y0, y1) - radius, std::max(x0, x1) + radius,
          std::max(y0, y1) + radius, c, [=](float x, float y) {
              // Projects the point onto the segment and clamps to its ends, which rounds them;
              // equal end points have no direction, so t = 0 yields a plain circle.
              float t = len2 > 0.0f ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0f, 1.0f)
                                    : 0.0f;
              return Length(x - (x0 + t * dx), y - (y0 + t * dy)) - radius;
          });
}

void PixelCanvas::Polygon(std::span<const ArtPoint> points, Rgba c) {
    // Also protects the read of points[0] from an empty span.
    if (points.size() < 3) return;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const ArtPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    Shape(minX, minY, maxX, maxY, c, [points](float x, float y) {
        float best = 1e30f;
        int winding = 0;
        // j trails i and starts at the last point, so the closing edge is included without
        // repeating the first point.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const ArtPoint& a = points[j];
            const ArtPoint& b = points[i];
            float ex = b.x - a.x, ey = b.y - a.y;
            float len2 = ex * ex + ey * ey;
            float t = len2 > 0.0f ? std::clamp(((x - a.x) * ex + (y - a.y) * ey) / len2, 0.0f, 1.0f)
                                  : 0.0f;
            best = std::min(best, Length(x - (a.x + t * ex), y - (a.y + t * ey)));
            float cross = ex * (y - a.y) - ey * (x - a.x);
            // Each edge counts at one of its two end heights only, so a ray through a shared
            // vertex is not counted twice and horizontal edges are skipped.
            if (a.y <= y && b.y > y && cross > 0) ++winding;
            if (a.y > y && b.y <= y && cross < 0) --winding;
        }
        return winding != 0 ? -best : best;
    });
}

PixelImage PixelCanvas::Take() {
    PixelImage out = std::move(image_);
    // Moving empties the byte vector but leaves width and height set; resetting them makes later
    // drawing calls loop over nothing.
    image_ = PixelImage{};
    return out;
}

}  // namespace game
