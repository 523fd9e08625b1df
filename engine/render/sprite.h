// engine/render/sprite.h — pictures: textures (pixels) and sprites (a part of a texture placed
// in the world).
//
// A Texture is an opaque handle to a picture: its size and, when the game made or downloaded
// it, its RGBA pixels. The renderer uploads the pixels once and finds its own copy by the
// texture's id, so game code never sees a device texture. A Sprite cuts a rectangle out of a
// texture and says how it sits in the world: the pivot (the point of the rectangle the object's
// position stands for, 0..1 from the lower left) and how many texture pixels make one world unit.
// Both are immutable and shared by pointer, so assigning a sprite to a renderer is cheap and two
// renderers showing the same sprite compare equal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/bounds.h"

namespace engine {

/// A picture the renderer can draw; create with Texture::Create.
class Texture {
public:
    /// A texture of `width` × `height` pixels; `rgba` holds width × height × 4 bytes with rows
    /// from top to bottom (straight alpha), or is empty for a picture known only by its size.
    static std::shared_ptr<const Texture> Create(std::string name, int width, int height,
                                                 std::vector<std::uint8_t> rgba = {});
    /// Whether every pixel of straight-alpha RGBA bytes is fully opaque.
    static bool AllOpaque(const std::vector<std::uint8_t>& rgba);
    /// A texture whose pixels are made when first asked for (Pixels), by `load` (a picture kept
    /// in a file, read back when it is first drawn): a picture never drawn holds no memory.
    /// `load` gives width × height × 4 bytes; `opaque` says whether every pixel is opaque.
    static std::shared_ptr<const Texture> CreateLazy(
        std::string name, int width, int height, bool opaque,
        std::function<std::vector<std::uint8_t>()> load);

    /// Unique for the process's life; the renderer's key for its device copy.
    std::uint64_t Id() const { return id_; }
    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    /// RGBA bytes, rows top to bottom (a lazy texture makes them now, and again after
    /// ReleasePixels); empty when the texture carries no pixels or when they were let go after
    /// the upload and cannot be made again.
    const std::vector<std::uint8_t>& Pixels() const;
    /// Whether the pixels can be made again once let go (a lazy texture): a renderer may then
    /// let go of its device copy of a picture it has not drawn for a while.
    bool Reloadable() const { return static_cast<bool>(load_); }
    /// Whether the texture was made with pixels (true even after ReleasePixels): it can be drawn.
    bool HasPixels() const { return hasPixels_; }
    /// Whether every pixel is fully opaque (worked out when the texture is made).
    bool Opaque() const { return opaque_; }
    /// Lets go of the CPU copy of the pixels once the renderer, which draws from its own device
    /// copy, has uploaded them and nothing reads them back. Pixels() is empty afterwards, unless
    /// the texture is Reloadable.
    void ReleasePixels() const;

private:
    Texture() = default;
    std::uint64_t id_ = 0;
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    // mutable: the CPU copy goes once the device has its own, the picture stays the same
    mutable std::vector<std::uint8_t> pixels_;
    // a lazy texture's source of pixels (read again should they be asked for after a release)
    std::function<std::vector<std::uint8_t>()> load_;
    bool hasPixels_ = false;
    bool opaque_ = false;
};

using TexturePtr = std::shared_ptr<const Texture>;

/// A rectangle of a texture placed in the world; create with Sprite::Create.
class Sprite {
public:
    /// Cuts `rect` (texture pixels, origin at the texture's lower left) out of `texture`, with
    /// `pivot` in 0..1 of the rectangle and `pixelsPerUnit` texture pixels per world unit.
    /// Returns null when the rectangle does not lie inside the texture (a downloaded picture
    /// smaller than expected); a missing texture or a non-positive pixelsPerUnit is a
    /// programming mistake.
    static std::shared_ptr<const Sprite> Create(TexturePtr texture, Rect rect,
                                                Vector2 pivot = {0.5f, 0.5f},
                                                float pixelsPerUnit = 100.0f);

    const TexturePtr& GetTexture() const { return texture_; }
    const std::string& Name() const { return texture_->Name(); }
    /// The rectangle in texture pixels (origin at the lower left).
    const Rect& GetRect() const { return rect_; }
    /// The pivot in 0..1 of the rectangle.
    Vector2 Pivot() const { return pivot_; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    /// The sprite's own box in world units around its pivot, unscaled (centre at (0.5 − pivot) ×
    /// size, depth 0).
    Bounds GetBounds() const;

private:
    Sprite() = default;
    TexturePtr texture_;
    Rect rect_;
    Vector2 pivot_;
    float pixelsPerUnit_ = 100.0f;
};

using SpritePtr = std::shared_ptr<const Sprite>;

}  // namespace engine
