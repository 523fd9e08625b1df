/*
 * Draws the game's pictures in code from circles, capsules, polygons and gradients. A table ties
 * each name to a size in design units and a draw function; GameArt::Draw looks the name up, makes
 * a canvas of that size at the variant's scale, runs the function and takes the pixels. Draw
 * functions work in fractions of the canvas width and height with y growing downwards, and paint
 * from back to front, so the order of calls decides what hides what. Radii mostly come from the
 * width alone, which keeps circles round on canvases that aren't square.
 */
#include "game/assets/game_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/base/assert.h"

namespace game {

namespace {

using namespace palette;

constexpr float PI = 3.14159265358979f;
constexpr Rgba WHITE{255, 255, 255, 255};

// A tiny fixed-seed generator so decorations (stars, confetti) look the same every run.
struct Scatter {
    // The whole sequence follows from this start value, so adding, removing or reordering a draw
    // from it changes every later decoration of that picture.
    std::uint32_t state;
    float Next() {
        // Unsigned overflow wraps at 2^32, which serves as the generator's modulus. A state of 7
        // becomes 1025555898.
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits and divides by 2^24, giving 0 up to but not including 1; 24 bits
        // fit a float exactly, so nothing rounds up to 1. The state 1025555898 gives about 0.239.
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// ---- creatures -------------------------------------------------------------------------

void Eyes(PixelCanvas& c, float cx, float cy, float spread, float r, float look) {
    // The eyes mirror each other about cx, but look moves both pupils the same way, to the right
    // when positive. For a critter, r is 15.2 and look is 0.4, a shift of about 2.1 units.
    for (float side : {-1.0f, 1.0f}) {
        float ex = cx + side * spread;
        c.Circle(ex, cy, r, CREAM);
        c.Circle(ex + look * r * 0.35f, cy + r * 0.15f, r * 0.5f, INK);
        // The highlight follows the pupil and stays inside it: its centre is about 0.31r from the
        // pupil's, and with its own radius of 0.16r that is still under the pupil's 0.5r.
        c.Circle(ex + look * r * 0.35f - r * 0.18f, cy - r * 0.1f, r * 0.16f, WHITE);
    }
}

// Antennae and feet come first so that the body covers their inner ends. The shades derive from
// the body colour, so a new critter colour needs only a table entry.
void Critter(PixelCanvas& c, Rgba body) {
    float w = c.Width(), h = c.Height();
    Rgba dark = Mix(body, INK, 0.35f);
    // antennae
    c.Capsule(w * 0.40f, h * 0.30f, w * 0.30f, h * 0.08f, w * 0.025f, dark);
    c.Capsule(w * 0.60f, h * 0.30f, w * 0.70f, h * 0.08f, w * 0.025f, dark);
    c.Circle(w * 0.30f, h * 0.08f, w * 0.055f, SUN);
    c.Circle(w * 0.70f, h * 0.08f, w * 0.055f, SUN);
    // feet
    for (float fx : {0.28f, 0.44f, 0.56f, 0.72f})
        c.Ellipse(w * fx, h * 0.88f, w * 0.07f, h * 0.05f, dark);
    // body with a lighter belly
    c.Ellipse(w * 0.5f, h * 0.58f, w * 0.40f, h * 0.32f, dark);
    // Smaller and set higher than the dark ellipse, so the rim shows mainly below: the bottoms lie
    // at 0.90h and 0.855h, 7.2 units apart at a height of 160, while the tops nearly meet.
    c.Ellipse(w * 0.5f, h * 0.555f, w * 0.385f, h * 0.30f, body);
    c.Ellipse(w * 0.5f, h * 0.68f, w * 0.24f, h * 0.13f, Mix(body, CREAM, 0.35f));
    c.Ellipse(w * 0.36f, h * 0.40f, w * 0.09f, h * 0.05f, WithAlpha(WHITE, 0.35f));
    Eyes(c, w * 0.5f, h * 0.48f, w * 0.13f, w * 0.095f, 0.4f);
    // a small smile
    c.Capsule(w * 0.45f, h * 0.64f, w * 0.55f, h * 0.64f, w * 0.018f, INK);
}

void Squashed(PixelCanvas& c, Rgba body) {
    float w = c.Width(), h = c.Height();
    Rgba dark = Mix(body, INK, 0.35f);
    // The seed is the same in each call, so the squashed critters have the same drops whatever
    // their colour.
    Scatter s{7};
    for (int i = 0; i < 7; ++i) {
        float a = s.Range(0, 2 * PI);
        // The drops are centred 0.30 to 0.44 of the width from the middle and flattened to half
        // vertically below. The blot, 0.42 wide to each side, is painted over them, so only the
        // outer ones stick out.
        float d = s.Range(0.30f, 0.44f);
        c.Circle(w * (0.5f + std::cos(a) * d), h * (0.6f + std::sin(a) * d * 0.5f),
                 w * s.Range(0.03f, 0.06f), body);
    }
    c.Ellipse(w * 0.5f, h * 0.64f, w * 0.42f, h * 0.20f, dark);
    c.Ellipse(w * 0.5f, h * 0.62f, w * 0.40f, h * 0.17f, body);
    // crossed-out eyes
    for (float side : {-1.0f, 1.0f}) {
        // r is half the side of the cross: 8 units on a 160-unit picture, so the two diagonals
        // span 16.
        float ex = w * (0.5f + side * 0.13f), ey = h * 0.58f, r = w * 0.05f;
        c.Capsule(ex - r, ey - r, ex + r, ey + r, w * 0.018f, INK);
        c.Capsule(ex - r, ey + r, ex + r, ey - r, w * 0.018f, INK);
    }
}

// ---- dirt pieces -----------------------------------------------------------------------

void Mud(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    Rgba mud = BARK, light = Mix(BARK, SUN, 0.25f);
    // The blot and its lumps share one colour, so they read as a single outline where they
    // overlap.
    c.Ellipse(w * 0.5f, h * 0.55f, w * 0.40f, h * 0.30f, mud);
    c.Circle(w * 0.25f, h * 0.40f, w * 0.14f, mud);
    c.Circle(w * 0.72f, h * 0.38f, w * 0.16f, mud);
    c.Circle(w * 0.80f, h * 0.72f, w * 0.08f, mud);
    c.Circle(w * 0.12f, h * 0.75f, w * 0.06f, mud);
    c.Ellipse(w * 0.42f, h * 0.45f, w * 0.14f, h * 0.07f, WithAlpha(light, 0.8f));
}

void Leaf(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    Rgba leaf{205, 142, 60, 255};
    std::array<ArtPoint, 8> shape{{{w * 0.5f, h * 0.06f},
                                   {w * 0.78f, h * 0.25f},
                                   {w * 0.88f, h * 0.55f},
                                   {w * 0.66f, h * 0.84f},
                                   {w * 0.5f, h * 0.92f},
                                   {w * 0.34f, h * 0.84f},
                                   {w * 0.12f, h * 0.55f},
                                   {w * 0.22f, h * 0.25f}}};
    c.Polygon(shape, leaf);
    // The midrib runs to 0.98h while the leaf ends at 0.92h; the 8.4 units that stick out on a
    // height of 140 are the stalk.
    c.Capsule(w * 0.5f, h * 0.12f, w * 0.5f, h * 0.98f, w * 0.02f, Mix(leaf, BARK, 0.6f));
    // t is where a pair of side veins leaves the midrib; their tips end 0.12h higher. At 0.35 they
    // start at 49 units and end at about 32 on a height of 140.
    for (float t : {0.35f, 0.55f, 0.72f}) {
        c.Capsule(w * 0.5f, h * t, w * 0.28f, h * (t - 0.12f), w * 0.013f, Mix(leaf, BARK, 0.5f));
        c.Capsule(w * 0.5f, h * t, w * 0.72f, h * (t - 0.12f), w * 0.013f, Mix(leaf, BARK, 0.5f));
    }
}

void Can(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.RoundedRect(w * 0.28f, h * 0.12f, w * 0.72f, h * 0.90f, w * 0.06f, CORAL);
    // The label has square corners and the same left and right edges as the body, so no coral
    // shows beside it.
    c.RoundedRect(w * 0.28f, h * 0.40f, w * 0.72f, h * 0.62f, 0, CREAM);
    // The two metal ends are narrower than the body and painted after it, so they cover the middle
    // of its rounded top and bottom.
    c.RoundedRect(w * 0.30f, h * 0.08f, w * 0.70f, h * 0.16f, w * 0.03f, Rgba{190, 196, 204, 255});
    c.RoundedRect(w * 0.30f, h * 0.86f, w * 0.70f, h * 0.93f, w * 0.03f, Rgba{190, 196, 204, 255});
    c.RoundedRect(w * 0.34f, h * 0.18f, w * 0.40f, h * 0.84f, w * 0.03f, WithAlpha(WHITE, 0.35f));
}

void Paper(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    std::array<ArtPoint, 7> ball{{{w * 0.2f, h * 0.35f},
                                  {w * 0.45f, h * 0.15f},
                                  {w * 0.78f, h * 0.22f},
                                  {w * 0.88f, h * 0.55f},
                                  {w * 0.70f, h * 0.85f},
                                  {w * 0.35f, h * 0.86f},
                                  {w * 0.12f, h * 0.62f}}};
    c.Polygon(ball, Rgba{226, 230, 236, 255});
    Rgba crease{168, 178, 192, 255};
    // The three creases meet at (0.55w, 0.55h); move that point in all of them together.
    c.Capsule(w * 0.3f, h * 0.4f, w * 0.55f, h * 0.55f, w * 0.015f, crease);
    c.Capsule(w * 0.55f, h * 0.55f, w * 0.75f, h * 0.42f, w * 0.015f, crease);
    c.Capsule(w * 0.55f, h * 0.55f, w * 0.5f, h * 0.8f, w * 0.015f, crease);
}

// ---- the turbine -----------------------------------------------------------------------

void TurbineTower(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    std::array<ArtPoint, 4> tower{{{w * 0.40f, h * 0.02f},
                                   {w * 0.60f, h * 0.02f},
                                   {w * 0.80f, h * 1.0f},
                                   {w * 0.20f, h * 1.0f}}};
    c.Polygon(tower, Rgba{214, 226, 236, 255});
    // The shaded strip shares the tower's right edge, corner for corner, so a change to that edge
    // belongs in both shapes.
    std::array<ArtPoint, 4> shade{{{w * 0.52f, h * 0.02f},
                                   {w * 0.60f, h * 0.02f},
                                   {w * 0.80f, h * 1.0f},
                                   {w * 0.58f, h * 1.0f}}};
    c.Polygon(shade, Rgba{170, 190, 208, 255});
}

void TurbineBlades(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    float cx = w * 0.5f, cy = h * 0.5f;
    for (int i = 0; i < 3; ++i) {
        // Minus a quarter turn points up because y grows downwards; the others follow 120 degrees
        // apart.
        float a = -PI / 2 + static_cast<float>(i) * 2 * PI / 3;
        // u runs along the blade and v across it, a quarter turn clockwise on screen. For the
        // first blade u is (0, -1) and v is (1, 0), so v points right.
        float ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
        float len = w * 0.47f;
        // The corners are root, widest point, tip and trailing edge. The widest point lies 35%
        // along on the v side only, which gives the blade its lopsided shape. On the 420-unit
        // picture the first tip is at y 12.6.
        std::array<ArtPoint, 4> blade{
            {{cx + vx * w * 0.03f, cy + vy * w * 0.03f},
             {cx + ux * len * 0.35f + vx * w * 0.075f, cy + uy * len * 0.35f + vy * w * 0.075f},
             {cx + ux * len, cy + uy * len},
             {cx - vx * w * 0.03f + ux * len * 0.2f, cy - vy * w * 0.03f + uy * len * 0.2f}}};
        c.Polygon(blade, CREAM);
        c.Capsule(cx + ux * len * 0.2f, cy + uy * len * 0.2f, cx + ux * len * 0.9f,
                  cy + uy * len * 0.9f, w * 0.008f, Rgba{200, 210, 220, 255});
        c.Circle(cx + ux * len * 0.93f, cy + uy * len * 0.93f, w * 0.012f, CORAL);
    }
    // The hub comes last to cover the blade roots, and sits at the exact centre, the default pivot
    // of a sprite, so a rotation about that pivot keeps it in place.
    c.Circle(cx, cy, w * 0.065f, Rgba{190, 204, 218, 255});
    c.Circle(cx, cy, w * 0.035f, STEEL);
}

// ---- the sensitive object --------------------------------------------------------------

void Battery(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    // wires running off the bottom
    c.Capsule(w * 0.35f, h * 0.80f, w * 0.20f, h * 1.0f, w * 0.03f, CORAL);
    c.Capsule(w * 0.65f, h * 0.80f, w * 0.80f, h * 1.0f, w * 0.03f, SKY);
    // The terminal reaches 0.16h while the case starts at 0.13h, so the case painted next overlaps
    // it and leaves no gap.
    c.RoundedRect(w * 0.40f, h * 0.06f, w * 0.60f, h * 0.16f, w * 0.03f, Rgba{190, 196, 204, 255});
    c.RoundedRect(w * 0.18f, h * 0.13f, w * 0.82f, h * 0.84f, w * 0.08f, INK);
    // Inset by 3% of each side, so the ink rectangle beneath shows as an outline, 6 units wide at
    // the sides and 7.8 at top and bottom.
    c.RoundedRect(w * 0.21f, h * 0.16f, w * 0.79f, h * 0.81f, w * 0.06f, LEAF);
    c.RoundedRect(w * 0.21f, h * 0.16f, w * 0.79f, h * 0.40f, w * 0.06f, Mix(LEAF, CREAM, 0.3f));
    // The outline is concave at its two inner corners, so this relies on Polygon filling shapes
    // that aren't convex.
    std::array<ArtPoint, 6> bolt{{{w * 0.56f, h * 0.24f},
                                  {w * 0.36f, h * 0.52f},
                                  {w * 0.49f, h * 0.52f},
                                  {w * 0.43f, h * 0.74f},
                                  {w * 0.64f, h * 0.44f},
                                  {w * 0.51f, h * 0.44f}}};
    c.Polygon(bolt, SUN);
}

void Spark(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.RadialGlow(w * 0.5f, h * 0.5f, w * 0.5f, WithAlpha(SUN, 0.8f));
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * PI / 4;
        // Even rays, the upright and level ones, are longer than the diagonal ones: 63 against 42
        // units on a width of 140. Both stay within the glow's radius of 70.
        float r = (i % 2 ? 0.30f : 0.45f) * w;
        c.Capsule(w * 0.5f, h * 0.5f, w * 0.5f + std::cos(a) * r, h * 0.5f + std::sin(a) * r,
                  w * 0.025f, CREAM);
    }
    c.Circle(w * 0.5f, h * 0.5f, w * 0.09f, WHITE);
}

// ---- gesture hints ---------------------------------------------------------------------

// A hand pointing up, its fingertip at the top middle of the picture, outlined in ink so it
// reads over any background.
void Hand(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    const float line = w * 0.035f;
    // The first pass paints every part in ink, grown by the line width; the second paints them at
    // true size in cream. Ink then remains only round the joined silhouette; outlining part by
    // part would leave lines across the palm.
    for (int pass = 0; pass < 2; ++pass) {
        const float o = pass == 0 ? line : 0.0f;
        const Rgba colour = pass == 0 ? INK : CREAM;
        // The tip is at 0.12h less the radius, 18 - 10.8 = 7.2 units from the top; the 4.2-unit
        // outline leaves 3 units free, so a thicker line could be cut off.
        c.Capsule(w * 0.42f, h * 0.12f, w * 0.42f, h * 0.56f, w * 0.09f + o, colour);
        c.Capsule(w * 0.30f, h * 0.66f, w * 0.15f, h * 0.50f, w * 0.075f + o, colour);
        for (int i = 0; i < 3; ++i) {
            // The folded fingers are 0.11w apart with a radius of 0.07w, so they overlap without
            // gaps.
            const float x = w * (0.56f + 0.11f * static_cast<float>(i));
            c.Capsule(x, h * 0.50f, x, h * 0.60f, w * 0.07f + o, colour);
        }
        // The corner radius grows with the box, which keeps the outline even round the corners.
        c.RoundedRect(w * 0.30f - o, h * 0.52f - o, w * 0.82f + o, h * 0.94f + o, w * 0.14f + o,
                      colour);
    }
    // the nail of the pointing finger
    c.RoundedRect(w * 0.37f, h * 0.08f, w * 0.47f, h * 0.17f, w * 0.04f, Rgba{236, 214, 200, 255});
}

// The ring a touch leaves on the screen; white, tinted by the widget.
void TouchRing(PixelCanvas& c) {
    // Only the width is used, for y as well, so the table entry must be square or the ring would
    // sit off centre.
    float w = c.Width();
    c.Ring(w * 0.5f, w * 0.5f, w * 0.40f, w * 0.08f, WHITE);
}

// A "do not" sign: a coral ring with a bar across it.
void NoSign(PixelCanvas& c) {
    float w = c.Width();
    c.Circle(w * 0.5f, w * 0.5f, w * 0.46f, WithAlpha(CREAM, 0.35f));
    c.Ring(w * 0.5f, w * 0.5f, w * 0.40f, w * 0.10f, CORAL);
    // The bar's ends lie about 0.37w from the centre, close enough to the ring's 0.40w for their
    // round caps to merge with it.
    c.Capsule(w * 0.24f, w * 0.24f, w * 0.76f, w * 0.76f, w * 0.055f, CORAL);
}

// ---- lamps and light -------------------------------------------------------------------

void Lamp(PixelCanvas& c, bool lit) {
    // Both states use the same geometry, so swapping lamp_off for lamp_on moves nothing.
    float w = c.Width(), h = c.Height();
    // The glow goes behind the glass. Its centre is 60.8 units down and its radius 60, so it just
    // fits under the top edge of the 120 by 160 picture.
    if (lit) c.RadialGlow(w * 0.5f, h * 0.38f, w * 0.5f, WithAlpha(SUN, 0.55f));
    Rgba glass = lit ? Rgba{255, 232, 150, 255} : Rgba{96, 112, 130, 255};
    c.Circle(w * 0.5f, h * 0.38f, w * 0.27f, glass);
    std::array<ArtPoint, 4> neck{{{w * 0.32f, h * 0.50f},
                                  {w * 0.68f, h * 0.50f},
                                  {w * 0.62f, h * 0.70f},
                                  {w * 0.38f, h * 0.70f}}};
    c.Polygon(neck, glass);
    if (lit) c.Circle(w * 0.42f, h * 0.30f, w * 0.07f, WithAlpha(WHITE, 0.8f));
    Rgba filament = lit ? CORAL : Rgba{60, 70, 84, 255};
    c.Capsule(w * 0.44f, h * 0.62f, w * 0.44f, h * 0.44f, w * 0.012f, filament);
    c.Capsule(w * 0.56f, h * 0.62f, w * 0.56f, h * 0.44f, w * 0.012f, filament);
    c.Capsule(w * 0.44f, h * 0.44f, w * 0.56f, h * 0.44f, w * 0.012f, filament);
    Rgba metal{176, 186, 198, 255};
    for (int i = 0; i < 3; ++i) {
        // The rings are 9.6 units apart and 8 high on a height of 160, leaving gaps of 1.6 that
        // read as a screw thread.
        float y = h * (0.72f + static_cast<float>(i) * 0.06f);
        c.RoundedRect(w * 0.37f, y, w * 0.63f, y + h * 0.05f, w * 0.02f, metal);
    }
    c.RoundedRect(w * 0.44f, h * 0.90f, w * 0.56f, h * 0.95f, w * 0.02f, STEEL);
}

void Light(PixelCanvas& c) {
    // The radius is half the side, so on a square picture the glow just touches the edges and
    // leaves the corners empty.
    c.RadialGlow(c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.5f, WithAlpha(SUN, 0.9f));
}

// ---- trees, logo, medal ----------------------------------------------------------------

void Tree(PixelCanvas& c, float cx, float base, float size, Rgba leaf, Rgba shadow) {
    // base is the y of the trunk's foot and size the full height: the crown's top circle reaches
    // 0.70 + 0.30 = 1.0 times size above it. The crown is 0.88 times size wide, centred on cx.
    c.RoundedRect(cx - size * 0.07f, base - size * 0.45f, cx + size * 0.07f, base, size * 0.03f,
                  BARK);
    c.Circle(cx, base - size * 0.70f, size * 0.30f, shadow);
    c.Circle(cx - size * 0.22f, base - size * 0.55f, size * 0.22f, shadow);
    c.Circle(cx + size * 0.22f, base - size * 0.55f, size * 0.22f, shadow);
    // The leaf circles are smaller and higher than the shadow ones, so shadow shows mostly along
    // the underside of the crown.
    c.Circle(cx, base - size * 0.74f, size * 0.26f, leaf);
    c.Circle(cx - size * 0.20f, base - size * 0.60f, size * 0.18f, leaf);
    c.Circle(cx + size * 0.20f, base - size * 0.60f, size * 0.18f, leaf);
    c.Circle(cx - size * 0.08f, base - size * 0.84f, size * 0.08f, WithAlpha(CREAM, 0.35f));
}

// The logo, a tree on its island in a ring, in the square of side `s` at (x, y).
void LogoIn(PixelCanvas& c, float x, float y, float s) {
    // Everything scales with s and shifts by (x, y), so the logo picture and the inset app icon
    // share this drawing.
    c.Circle(x + s * 0.5f, y + s * 0.5f, s * 0.48f, STEEL);
    c.Circle(x + s * 0.5f, y + s * 0.5f, s * 0.44f, NAVY);
    c.Ellipse(x + s * 0.5f, y + s * 0.80f, s * 0.34f, s * 0.09f, TEAL);
    // Comes after the island, which at its middle is a little wider than the navy disc (0.34s
    // against about 0.32s to each side), so the ring runs over its tips.
    c.Ring(x + s * 0.5f, y + s * 0.5f, s * 0.46f, s * 0.03f, SKY);
    Tree(c, x + s * 0.5f, y + s * 0.80f, s * 0.70f, LEAF, LEAF_DARK);
}

void Logo(PixelCanvas& c) {
    LogoIn(c, 0, 0, c.Width());
}

void Medal(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    std::array<ArtPoint, 5> left{{{w * 0.28f, h * 0.0f},
                                  {w * 0.46f, h * 0.0f},
                                  {w * 0.56f, h * 0.40f},
                                  {w * 0.42f, h * 0.48f},
                                  {w * 0.20f, h * 0.05f}}};
    // Mirrors the left ribbon: each x is 1 minus its counterpart. Painted second, it lies on top
    // where they cross, and the disc then hides the lower ends of both.
    std::array<ArtPoint, 5> right{{{w * 0.72f, h * 0.0f},
                                   {w * 0.54f, h * 0.0f},
                                   {w * 0.44f, h * 0.40f},
                                   {w * 0.58f, h * 0.48f},
                                   {w * 0.80f, h * 0.05f}}};
    c.Polygon(left, TEAL);
    c.Polygon(right, SKY);
    Rgba gold = SUN, goldDark = Mix(SUN, BARK, 0.45f);
    c.Circle(w * 0.5f, h * 0.64f, w * 0.34f, goldDark);
    // Raised by 2.4 units on a height of 240 and smaller than the dark disc, so the rim is 3.6
    // units at the top and 8.4 at the bottom, like a thick edge.
    c.Circle(w * 0.5f, h * 0.63f, w * 0.31f, gold);
    c.Ring(w * 0.5f, h * 0.63f, w * 0.25f, w * 0.02f, goldDark);
    Tree(c, w * 0.5f, h * 0.80f, w * 0.36f, LEAF, LEAF_DARK);
}

void TreeIcon(PixelCanvas& c) {
    // The size is 152 and the foot is at 172.8, so the crown starts 20.8 units below the top of
    // the 160 by 180 picture.
    Tree(c, c.Width() * 0.5f, c.Height() * 0.96f, c.Width() * 0.95f, LEAF, LEAF_DARK);
}

// ---- icons (white glyphs, tinted by the widgets) ---------------------------------------

void IconPlay(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    // The corners average 0.48w, so the triangle looks centred although its box lies to the right.
    std::array<ArtPoint, 3> tri{
        {{w * 0.30f, h * 0.18f}, {w * 0.84f, h * 0.5f}, {w * 0.30f, h * 0.82f}}};
    c.Polygon(tri, WHITE);
}

void IconPause(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.RoundedRect(w * 0.24f, h * 0.18f, w * 0.42f, h * 0.82f, w * 0.05f, WHITE);
    c.RoundedRect(w * 0.58f, h * 0.18f, w * 0.76f, h * 0.82f, w * 0.05f, WHITE);
}

void IconBack(PixelCanvas& c) {
    float w = c.Width(), h = c.Height(), t = w * 0.07f;
    // All three strokes start at the same point, where their round ends join into a smooth arrow
    // tip.
    c.Capsule(w * 0.22f, h * 0.5f, w * 0.80f, h * 0.5f, t, WHITE);
    c.Capsule(w * 0.22f, h * 0.5f, w * 0.48f, h * 0.24f, t, WHITE);
    c.Capsule(w * 0.22f, h * 0.5f, w * 0.48f, h * 0.76f, t, WHITE);
}

void IconMusic(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.Ellipse(w * 0.30f, h * 0.76f, w * 0.14f, h * 0.10f, WHITE);
    c.Ellipse(w * 0.70f, h * 0.68f, w * 0.14f, h * 0.10f, WHITE);
    c.RoundedRect(w * 0.38f, h * 0.20f, w * 0.45f, h * 0.76f, 0, WHITE);
    c.RoundedRect(w * 0.78f, h * 0.14f, w * 0.85f, h * 0.68f, 0, WHITE);
    std::array<ArtPoint, 4> beam{{{w * 0.38f, h * 0.20f},
                                  {w * 0.85f, h * 0.10f},
                                  {w * 0.85f, h * 0.24f},
                                  {w * 0.38f, h * 0.34f}}};
    // The slanted beam covers the tops of both stems, which end at different heights.
    c.Polygon(beam, WHITE);
}

void IconSpeaker(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    std::array<ArtPoint, 6> cone{{{w * 0.14f, h * 0.38f},
                                  {w * 0.32f, h * 0.38f},
                                  {w * 0.54f, h * 0.18f},
                                  {w * 0.54f, h * 0.82f},
                                  {w * 0.32f, h * 0.62f},
                                  {w * 0.14f, h * 0.62f}}};
    c.Polygon(cone, WHITE);
    for (float r : {0.16f, 0.30f}) {
        // right-hand arcs drawn as short capsule chains
        float px = 0, py = 0;
        for (int i = 0; i <= 8; ++i) {
            // Runs from -45 to 45 degrees in steps of 11.25, centred on the cone's wide end.
            float a = -PI / 4 + static_cast<float>(i) * (PI / 2) / 8;
            float x = w * 0.54f + std::cos(a) * w * r, y = h * 0.5f + std::sin(a) * w * r;
            // The first point has no predecessor and is only remembered, so nine points give eight
            // capsules.
            if (i) c.Capsule(px, py, x, y, w * 0.035f, WHITE);
            px = x;
            py = y;
        }
    }
}

void IconGear(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    // The spokes start at the centre, but the disc painted next hides all but their outer ends,
    // which form the teeth.
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * PI / 4;
        c.Capsule(w * 0.5f, h * 0.5f, w * (0.5f + std::cos(a) * 0.36f),
                  h * (0.5f + std::sin(a) * 0.36f), w * 0.08f, WHITE);
    }
    c.Circle(w * 0.5f, h * 0.5f, w * 0.28f, WHITE);
    // The hole has to be cut last, or the disc would fill it. It is erased because the icon gets
    // tinted: a painted hole would take the tint as well.
    c.EraseCircle(w * 0.5f, h * 0.5f, w * 0.12f);
}

void IconTrophy(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    // The handles are full rings centred near the cup's sides; the cup fills their inner halves,
    // so only the outer arcs show.
    c.Ring(w * 0.26f, h * 0.34f, w * 0.12f, w * 0.05f, WHITE);
    c.Ring(w * 0.74f, h * 0.34f, w * 0.12f, w * 0.05f, WHITE);
    std::array<ArtPoint, 5> cup{{{w * 0.26f, h * 0.16f},
                                 {w * 0.74f, h * 0.16f},
                                 {w * 0.70f, h * 0.46f},
                                 {w * 0.5f, h * 0.62f},
                                 {w * 0.30f, h * 0.46f}}};
    c.Polygon(cup, WHITE);
    c.RoundedRect(w * 0.45f, h * 0.58f, w * 0.55f, h * 0.76f, 0, WHITE);
    c.RoundedRect(w * 0.30f, h * 0.74f, w * 0.70f, h * 0.86f, w * 0.03f, WHITE);
}

void IconInfo(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.Ring(w * 0.5f, h * 0.5f, w * 0.38f, w * 0.07f, WHITE);
    c.Circle(w * 0.5f, h * 0.31f, w * 0.06f, WHITE);
    c.RoundedRect(w * 0.45f, h * 0.42f, w * 0.55f, h * 0.72f, w * 0.03f, WHITE);
}

// ---- user-interface shapes -------------------------------------------------------------

// A white rounded rectangle whose corners take a quarter of each side; widgets draw it as a
// nine-slice and tint it.
void Panel(PixelCanvas& c) {
    c.RoundedRect(0, 0, c.Width(), c.Height(), c.Width() * 0.25f, WHITE);
}
void Disc(PixelCanvas& c) {
    c.Circle(c.Width() * 0.5f, c.Height() * 0.5f, c.Width() * 0.5f, WHITE);
}
void Solid(PixelCanvas& c) {
    // Without rounded corners or edge detail, so 8 units a side suffice and stretching shows no
    // distortion.
    c.RoundedRect(0, 0, c.Width(), c.Height(), 0, WHITE);
}

// ---- backgrounds -----------------------------------------------------------------------

void Stars(PixelCanvas& c, std::uint32_t seed, int count, float maxY) {
    // maxY is the fraction of the height that stars may reach, measured from the top: 0.55 puts
    // them above 704 on a height of 1280.
    Scatter s{seed};
    for (int i = 0; i < count; ++i) {
        float x = s.Range(0, c.Width()), y = s.Range(0, c.Height() * maxY);
        c.Circle(x, y, s.Range(1.0f, 2.6f), WithAlpha(CREAM, s.Range(0.3f, 0.9f)));
    }
}

void Hills(PixelCanvas& c, float top) {
    float w = c.Width(), h = c.Height();
    // Only the tops of these huge circles show. The first two crest 0.05w above h * top, the
    // nearest 0.15w below it: 885.6 and 1029.6 for a top of 0.72 on the 720 by 1280 menu. Nearer
    // hills take less navy and look brighter.
    c.Circle(w * 0.15f, h * top + w * 0.75f, w * 0.80f, Mix(TEAL, NAVY, 0.55f));
    c.Circle(w * 0.95f, h * top + w * 0.80f, w * 0.85f, Mix(TEAL, NAVY, 0.40f));
    c.Circle(w * 0.50f, h * top + w * 1.15f, w * 1.00f, Mix(TEAL, NAVY, 0.15f));
}

// The menus' night without its moon: the moon is a picture of its own ("moon"), which each
// screen places where no title or button lies over it on any screen shape.
void BackgroundMenu(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.VerticalGradient(NIGHT, NAVY);
    Stars(c, 11, 70, 0.55f);
    Hills(c, 0.72f);
    // The trees follow the hills and their feet lie below the crests, so they stand on ground and
    // not against the sky.
    Tree(c, w * 0.16f, h * 0.86f, w * 0.22f, LEAF, LEAF_DARK);
    Tree(c, w * 0.30f, h * 0.84f, w * 0.15f, Mix(LEAF, TEAL, 0.3f), LEAF_DARK);
    Tree(c, w * 0.82f, h * 0.88f, w * 0.26f, LEAF, LEAF_DARK);
    Tree(c, w * 0.66f, h * 0.90f, w * 0.12f, Mix(LEAF, TEAL, 0.3f), LEAF_DARK);
}

// The moon and its glow, a third of the picture's side across.
void Moon(PixelCanvas& c) {
    const float w = c.Width();
    c.RadialGlow(w * 0.5f, w * 0.5f, w * 0.5f, WithAlpha(SUN, 0.35f));
    c.Circle(w * 0.5f, w * 0.5f, w * 0.16f, Mix(SUN, CREAM, 0.5f));
}

void BackgroundGame(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.VerticalGradient(NAVY, Mix(NAVY, TEAL, 0.35f));
    Stars(c, 23, 30, 0.35f);
    // The ground is the cap of a circle wider than the screen: it crests at about y 1070 and falls
    // some 64 units towards the sides.
    c.Circle(w * 0.5f, h * 0.92f + w * 1.3f, w * 1.45f, Mix(TEAL, NAVY, 0.25f));
}

void BackgroundWinRays(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.VerticalGradient(Mix(NAVY, TEAL, 0.2f), NAVY);
    // The rays are a full picture height long, more than the roughly 825 units to the farthest
    // corner, so their outer ends never show.
    float cx = w * 0.5f, cy = h * 0.42f, r = h;
    for (int i = 0; i < 12; ++i) {
        // Each ray spans 15 degrees and the next starts 30 degrees on, leaving equal gaps of
        // background.
        float a0 = static_cast<float>(i) * 2 * PI / 12, a1 = a0 + PI / 12;
        std::array<ArtPoint, 3> ray{{{cx, cy},
                                     {cx + std::cos(a0) * r, cy + std::sin(a0) * r},
                                     {cx + std::cos(a1) * r, cy + std::sin(a1) * r}}};
        c.Polygon(ray, WithAlpha(SKY, 0.16f));
    }
    c.RadialGlow(cx, cy, w * 0.6f, WithAlpha(SUN, 0.35f));
}

void BackgroundWinConfetti(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.VerticalGradient(NAVY, Mix(NAVY, PLUM, 0.25f));
    Scatter s{41};
    const Rgba colours[] = {SUN, CORAL, LEAF, SKY, CREAM};
    for (int i = 0; i < 90; ++i) {
        // Half a turn covers every slant, since a capsule looks the same from both ends. (x, y) is
        // one end of the piece, so some run past the edge.
        float x = s.Range(0, w), y = s.Range(0, h), a = s.Range(0, PI), l = s.Range(8, 18);
        c.Capsule(x, y, x + std::cos(a) * l, y + std::sin(a) * l, 3.5f,
                  WithAlpha(colours[i % 5], 0.8f));
    }
}

void BackgroundWinForest(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.VerticalGradient(Mix(NAVY, SKY, 0.25f), NAVY);
    Hills(c, 0.70f);
    Scatter s{5};
    for (int i = 0; i < 9; ++i) {
        // The nine trees are spaced evenly from 0.06w to 0.94w; only their foot and size vary, so
        // the row stays filled from side to side.
        float x = w * (0.06f + static_cast<float>(i) * 0.11f);
        Tree(c, x, h * s.Range(0.86f, 0.94f), w * s.Range(0.12f, 0.2f), LEAF, LEAF_DARK);
    }
}

void BackgroundLose(PixelCanvas& c) {
    float w = c.Width(), h = c.Height();
    c.VerticalGradient(NIGHT, Mix(NIGHT, NAVY, 0.6f));
    // The circle's top is at 1.4h - 0.6h = 0.8h, a low dark mound starting at y 1024.
    c.Circle(w * 0.5f, h * 1.4f, h * 0.6f, Mix(NIGHT, TEAL, 0.15f));
}

// draw is a plain function pointer, so a table lambda must capture nothing; colours and flags are
// written inside its body. width and height set the canvas the function receives, hence the
// proportions it can count on.
struct Entry {
    const char* name;
    float width, height;
    void (*draw)(PixelCanvas&);
};

// Every image of the game. Sizes are design units (pixels on a 720 × 1280 screen).
const Entry ENTRIES[] = {
    {"enemy_green", 160, 160, [](PixelCanvas& c) { Critter(c, LEAF); }},
    {"enemy_coral", 160, 160, [](PixelCanvas& c) { Critter(c, CORAL); }},
    {"enemy_plum", 160, 160, [](PixelCanvas& c) { Critter(c, PLUM); }},
    {"enemy_green_squashed", 160, 160, [](PixelCanvas& c) { Squashed(c, LEAF); }},
    {"enemy_coral_squashed", 160, 160, [](PixelCanvas& c) { Squashed(c, CORAL); }},
    {"enemy_plum_squashed", 160, 160, [](PixelCanvas& c) { Squashed(c, PLUM); }},
    {"dirt_mud", 150, 120, Mud},
    {"dirt_leaf", 110, 140, Leaf},
    {"dirt_can", 90, 140, Can},
    {"dirt_paper", 120, 120, Paper},
    {"turbine_tower", 90, 480, TurbineTower},
    {"turbine_blades", 420, 420, TurbineBlades},
    {"battery", 200, 260, Battery},
    {"spark", 140, 140, Spark},
    {"hint_hand", 120, 150, Hand},
    {"hint_ring", 100, 100, TouchRing},
    {"hint_no", 140, 140, NoSign},
    {"lamp_on", 120, 160, [](PixelCanvas& c) { Lamp(c, true); }},
    {"lamp_off", 120, 160, [](PixelCanvas& c) { Lamp(c, false); }},
    {"light", 512, 512, Light},
    {"logo", 360, 360, Logo},
    {"medal", 200, 240, Medal},
    {"tree", 160, 180, TreeIcon},
    {"icon_play", 96, 96, IconPlay},
    {"icon_pause", 96, 96, IconPause},
    {"icon_back", 96, 96, IconBack},
    {"icon_music", 96, 96, IconMusic},
    {"icon_fx", 96, 96, IconSpeaker},
    {"icon_settings", 96, 96, IconGear},
    {"icon_trophy", 96, 96, IconTrophy},
    {"icon_credits", 96, 96, IconInfo},
    {"ui_panel", 64, 64, Panel},
    {"ui_disc", 64, 64, Disc},
    {"ui_solid", 8, 8, Solid},
    {"bg_menu", 720, 1280, BackgroundMenu},
    {"moon", 316, 316, Moon},
    {"bg_game", 720, 1280, BackgroundGame},
    {"bg_won_rays", 720, 1280, BackgroundWinRays},
    {"bg_won_confetti", 720, 1280, BackgroundWinConfetti},
    {"bg_won_forest", 720, 1280, BackgroundWinForest},
    {"bg_lost", 720, 1280, BackgroundLose},
};

// Compares text, not pointers, and walks the table in order, so the first of two equal names would
// win. The result points into the static table and stays valid for the run; an unknown name gives
// null.
const Entry* Find(std::string_view name) {
    for (const Entry& e : ENTRIES)
        if (name == e.name) return &e;
    return nullptr;
}

}  // namespace

// Names match exactly, in lower case; anything else, the empty string included, gives the
// fallback. The strings must agree with ContentVariantName so that a name converts back to its
// variant.
ContentVariant ContentVariantFromName(std::string_view name, ContentVariant fallback) {
    if (name == "hd") return ContentVariant::hd;
    if (name == "md") return ContentVariant::md;
    if (name == "sd") return ContentVariant::sd;
    return fallback;
}

const char* ContentVariantName(ContentVariant v) {
    switch (v) {
        case ContentVariant::hd:
            return "hd";
        case ContentVariant::md:
            return "md";
        case ContentVariant::sd:
            return "sd";
    }
    // Reached only by a value outside the three enumerators, which is treated as sd here and in
    // TextureScale.
    return "sd";
}

// Texture pixels per design unit. A 720 by 1280 background becomes 1080 by 1920 in hd and 540 by
// 960 in sd. GameContent divides the same factor out again when it sizes sprites.
float TextureScale(ContentVariant v) {
    switch (v) {
        case ContentVariant::hd:
            return 1.5f;
        case ContentVariant::md:
            return 1.0f;
        case ContentVariant::sd:
            return 0.75f;
    }
    return 0.75f;
}

GameArt::GameArt(ContentVariant variant) : variant_(variant) {}

// Table order, which is also the order in which GameContent::PrepareNext makes the pictures.
std::vector<std::string> GameArt::Names() {
    std::vector<std::string> names;
    for (const Entry& e : ENTRIES)
        names.emplace_back(e.name);
    return names;
}

bool GameArt::Has(std::string_view name) {
    return Find(name) != nullptr;
}

ArtInfo GameArt::Info(std::string_view name) {
    const Entry* e = Find(name);
    ENGINE_ASSERT(e, "GameArt::Info: unknown image name; see the table in game_art.cpp");
    // Should execution go on past the assert, an unknown name yields a default ArtInfo and no null
    // is read.
    return e ? ArtInfo{e->width, e->height} : ArtInfo{};
}

PixelImage DrawAppIcon(int pixels) {
    constexpr float SIDE = 512;
    // The drawing always works on 512 units and only the scale changes: 128 pixels give 0.25. A
    // zero or negative size counts as one pixel, keeping the scale above zero.
    PixelCanvas c(SIDE, SIDE, static_cast<float>(std::max(1, pixels)) / SIDE);
    c.VerticalGradient(NIGHT, NAVY);
    // Leaves a tenth of the side, 51.2 units, free all round.
    LogoIn(c, SIDE * 0.1f, SIDE * 0.1f, SIDE * 0.8f);
    return c.Take();
}

// Draws afresh on each call and doesn't touch cache_; Image is the call that remembers results.
PixelImage GameArt::Draw(std::string_view name) const {
    const Entry* e = Find(name);
    ENGINE_ASSERT(e, "GameArt::Draw: unknown image name; see the table in game_art.cpp");
    if (!e) return {};
    PixelCanvas canvas(e->width, e->height, TextureScale(variant_));
    e->draw(canvas);
    return canvas.Take();
}

const PixelImage& GameArt::Image(std::string_view name) {
    auto it = cache_.find(name);
    // Draw runs only on a miss. The name alone is the key because an instance draws in the one
    // variant it was constructed with.
    if (it == cache_.end()) it = cache_.emplace(std::string(name), Draw(name)).first;
    return it->second;
}

}  // namespace game
