// SdlDrawList: one frame's drawing as a flat list, played onto an SdlRenderer.
//
// An idle screen costs what changes on it: the leading items that stayed the same for a few
// frames (backgrounds, panels, texts that did not change) are drawn once into a cached layer of
// the output's size, and later frames copy the layer and draw only the items after it; a change
// among the layer's items drops it until the screen settles again.
//
// The scene walk (sprites through the camera, then the widgets over the world) turns what is
// shown into DrawItems in back-to-front order; Play() draws them. Pixel sources are uploaded the
// first time they are seen and kept, keyed by the picture's key, so a sprite costs one upload
// for the whole run; text goes through SdlText's cache. Building the list allocates
// nothing once its capacity has grown to the busiest screen (Clear keeps the storage).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render/sdl/sdl_renderer.h"

namespace engine {

// What draws text for a draw list (SdlText in engine/ui); kept abstract so that drawing does
// not depend on the font library.
class TextRasteriser {
public:
    struct Rendered {
        SdlRenderer::TextureId texture = 0;
        int width = 0, height = 0;
    };
    virtual ~TextRasteriser() = default;
    // A white texture of `text`, wrapped at `wrapWidth` pixels (0: one line), its lines lined up
    // on the left (column 0), the centre (1) or the right (2).
    virtual Rendered Render(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                            int column) = 0;
    // Called once a frame after drawing, to let go of lines no longer shown.
    virtual void EndFrame() = 0;
};

// Pixels to draw from: straight-alpha RGBA rows. `key` names the picture for the run (a
// texture's id); the pixels are read only when the key is uploaded (a key already uploaded
// draws with null pixels), from `pixels` or, when set, from `pixelsOf(owner)`, asked only then.
// `uploaded(owner)`, when set, is called once the device has its copy and the list lets go of
// CPU copies (ReleaseUploadedPixels). A `reloadable` source gives its pixels again after that:
// the list lets go of the device copy of a large one it has not drawn for a while.
struct PixelSource {
    std::uint64_t key = 0;
    int width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;
    void (*uploaded)(const void* owner) = nullptr;
    const void* owner = nullptr;
    const std::uint8_t* (*pixelsOf)(const void* owner) = nullptr;
    bool reloadable = false;
};

// A whole-pixel part of a picture stretched to some size, from its top left.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelBox&) const = default;
};

enum class TextAlign {
    TopLeft,
    Top,
    TopRight,
    Left,
    Centre,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};

struct DrawItem {
    enum class Kind { Image, NineSlice, Text, Fill, Clip, Unclip };
    Kind kind = Kind::Image;
    PixelSource source;  // Image, NineSlice
    PixelRect rect;      // where, in output pixels
    float degrees = 0;   // Image: clockwise rotation about the centre
    bool flipX = false, flipY = false;
    DrawTint tint;
    float corner = 0;  // NineSlice: corner size in source pixels and in output pixels
    float dstCorner = 0;
    bool solidMiddle = false;           // NineSlice: opaque white away from the corners (a panel)
    const std::string* text = nullptr;  // Text: must outlive Play()
    int fontSize = 0;
    bool bold = false;
    bool wrap = true;
    TextAlign align = TextAlign::Centre;
    float textScaleX = 1,
          textScaleY = 1;  // Text: the rendered lines stretched (a widget growing in)
    bool caret = false;    // Text: a caret after the last line (a focused input field)
    int caretChars = -1;  // Text: the caret after this many characters of one line (-1: at the end)
};

class SdlDrawList {
public:
    void Clear() { items_.clear(); }
    void Add(const DrawItem& item) { items_.push_back(item); }
    // Removes the first `count` items (those hidden under an opaque full-screen picture).
    void DropFront(std::size_t count) {
        items_.erase(items_.begin(),
                     items_.begin() + static_cast<std::ptrdiff_t>(std::min(count, items_.size())));
    }
    const std::vector<DrawItem>& Items() const { return items_; }
    // A hash of everything the items draw (texts by their content): two lists with the same
    // fingerprint draw the same frame, so a host may keep the frame on screen instead.
    std::uint64_t Fingerprint() const;

    // Draws every item in order; `text` may be null (text items are then skipped).
    void Play(SdlRenderer& renderer, TextRasteriser* text, DrawTint background);
    // Lets go of the device copy of one picture (a downloaded picture replaced by another).
    void Forget(SdlRenderer& renderer, std::uint64_t key);
    // Textures the device holds for the list's pictures.
    int UploadedCount() const { return static_cast<int>(textures_.size()); }
    // A reloadable picture of at least this many bytes that no frame has shown for IDLE_FRAMES
    // drawn frames loses its device copy, and is uploaded again should it come back: a long
    // sitting holds the screens in use, not every background it has seen (one is 2 MB at the
    // smallest content variant, 8 MB at the largest).
    static constexpr std::size_t IDLE_RELEASE_BYTES = 256 * 1024;
    static constexpr int IDLE_FRAMES = 300;
    // Whether unchanged leading items go into a cached layer (on by default; off draws every
    // item every frame, for comparing).
    void UseLayer(bool use) {
        useLayer_ = use;
        if (!use) layerItems_ = 0;
    }
    // Whether a picture's CPU pixels are let go once uploaded (PixelSource::uploaded): for a
    // program with one renderer for its whole run, which never reads them back.
    void ReleaseUploadedPixels(bool release) { releasePixels_ = release; }
    // Items the cached layer holds (drawn by copying it), 0 when there is none.
    std::size_t LayerItems() const { return layerItems_; }
    // A layer holds at least this many items: one of a background or two cost about what
    // copying the layer costs, and remaking it then only adds work.
    static constexpr std::size_t LAYER_MIN_ITEMS = 4;
    // Frames the same leading items must stay unchanged before they go into the layer.
    static constexpr int LAYER_SETTLE_FRAMES = 8;

private:
    static std::uint64_t ItemHash(const DrawItem& item);
    void DrawOne(SdlRenderer& renderer, TextRasteriser* text, const DrawItem& item);
    static TextRasteriser::Rendered RenderText(TextRasteriser& text, const DrawItem& item);
    SdlRenderer::TextureId Texture(SdlRenderer& renderer, const PixelSource& source);
    // On the software renderer a large picture drawn at another size is stretched once into a
    // texture of that size and then only copied (stretching every frame costs several ms); 0
    // when the renderer cannot.
    SdlRenderer::TextureId Prescaled(SdlRenderer& renderer, const PixelSource& source, int w, int h,
                                     const PixelBox& part);
    struct Scaled {
        std::uint64_t key;
        int width, height;
        PixelBox part;
        SdlRenderer::TextureId texture;
        std::uint64_t lastDrawn;  // the frame that last drew from it
    };
    std::vector<Scaled> scaled_;  // the most recent last; a few at most
    // Lets go of the stretched copies for which `drop(copy)` holds.
    template <typename Drop>
    void ReleaseScaled(SdlRenderer& renderer, Drop drop);
    // Whether one of the first `count` items draws the picture `key`.
    bool Draws(std::uint64_t key, std::size_t count) const;
    // Lets go of the cached layer's texture.
    void ReleaseLayer(SdlRenderer& renderer);

    // Notes that this frame shows the items' pictures; every so often lets go of the large
    // reloadable ones no frame has shown for IDLE_FRAMES.
    void MarkShown();
    void ReleaseIdle(SdlRenderer& renderer);

    std::vector<DrawItem> items_;
    struct Uploaded {
        SdlRenderer::TextureId id = 0;
        std::uint64_t lastShown = 0;  // frame number
        bool idleRelease = false;     // reloadable and large
    };
    std::unordered_map<std::uint64_t, Uploaded> textures_;
    std::uint64_t frame_ = 0;  // frames played
    std::vector<PixelRect> clips_;
    std::string caretPrefix_;  // the text before a caret inside a line, measured to place it

    // the cached layer
    std::vector<std::uint64_t> hashes_, lastHashes_;  // each item's hash, this and last frame
    std::uint64_t lastBackground_ = 0;                // clear colour and output size
    std::size_t lastSame_ = 0;                        // unchanged leading items last frame
    int settled_ = 0;                                 // frames in a row with as many
    SdlRenderer::TextureId layer_ = 0;
    std::size_t layerItems_ = 0;
    bool buildingLayer_ = false;  // the items are being drawn into the layer
    bool useLayer_ = true;
    bool releasePixels_ = false;
};

}  // namespace engine
