// GameArt: every sprite of the game, drawn by code in one flat style on the game's dark blue.
//
// The art has no files: each image is a small drawing function over a PixelCanvas. Images are
// asked for by name and drawn at the texture resolution of the content variant chosen at
// start-up ("hd", "md", "sd"); the same name gives the same picture in every variant, only
// sharper or softer. Drawing is lazy and cached, so start-up pays only for what it shows.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/assets/pixel_canvas.h"

namespace game {

// The palette every drawing takes its colours from, so the screens stay coherent.
namespace palette {
inline constexpr Rgba NIGHT{7, 20, 38, 255};        // deepest background
inline constexpr Rgba NAVY{12, 36, 64, 255};        // main background blue
inline constexpr Rgba BLUE{5, 51, 76, 255};         // buttons and panels (the log-in blue)
inline constexpr Rgba STEEL{32, 78, 112, 255};      // raised surfaces
inline constexpr Rgba TEAL{30, 120, 136, 255};      // hills, accents
inline constexpr Rgba SKY{86, 170, 200, 255};       // highlights
inline constexpr Rgba LEAF{118, 198, 100, 255};     // trees, success
inline constexpr Rgba LEAF_DARK{52, 128, 78, 255};  // tree shadows
inline constexpr Rgba SUN{255, 206, 86, 255};       // light, medals
inline constexpr Rgba CORAL{240, 106, 94, 255};     // danger, enemies
inline constexpr Rgba PLUM{150, 96, 190, 255};      // enemies
inline constexpr Rgba BARK{120, 80, 56, 255};       // trunks, dirt
inline constexpr Rgba CREAM{250, 244, 230, 255};    // text on dark, eyes
inline constexpr Rgba INK{10, 16, 28, 255};         // pupils, outlines
}  // namespace palette

// The three content variants and the pixels per design unit each one draws at.
enum class ContentVariant { hd, md, sd };

// "hd", "md" or "sd"; anything else gives `fallback`.
ContentVariant ContentVariantFromName(std::string_view name,
                                      ContentVariant fallback = ContentVariant::sd);
const char* ContentVariantName(ContentVariant v);
// Pixels per design unit: hd 1.5, md 1.0, sd 0.75 (design units are the pixels of a
// 720 × 1280 portrait screen).
float TextureScale(ContentVariant v);

// Design size of one image in design units and whether the name is known.
struct ArtInfo {
    float width = 0;
    float height = 0;
};

class GameArt {
public:
    explicit GameArt(ContentVariant variant);

    ContentVariant Variant() const { return variant_; }

    // All image names, in a stable order (for tools and tests).
    static std::vector<std::string> Names();
    // Whether `name` is one of the game's images.
    static bool Has(std::string_view name);
    // Design size of a known image; asserts on an unknown name.
    static ArtInfo Info(std::string_view name);

    // The image called `name` at this variant's resolution, drawn on first use and cached.
    // Asserts on an unknown name (the names are the game's own, fixed in code).
    const PixelImage& Image(std::string_view name);

    // Draws an image afresh without caching (benchmarks, tests).
    PixelImage Draw(std::string_view name) const;

private:
    ContentVariant variant_;
    std::map<std::string, PixelImage, std::less<>> cache_;
};

// The game's icon for a phone's home screen and the browser's tab: the logo on the night's blue,
// square and full bleed, `pixels` across; its middle four fifths hold the logo (the part a
// launcher's round or rounded mask always keeps).
PixelImage DrawAppIcon(int pixels);

}  // namespace game
