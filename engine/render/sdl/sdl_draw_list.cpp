#include "engine/render/sdl/sdl_draw_list.h"

#include <algorithm>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/base/utf8.h"

namespace engine {

SdlRenderer::TextureId SdlDrawList::Texture(SdlRenderer& renderer, const PixelSource& source) {
    auto it = textures_.find(source.key);
    if (it != textures_.end()) return it->second.id;
    if (source.width <= 0 || source.height <= 0) return 0;
    const std::uint8_t* pixels = source.pixelsOf ? source.pixelsOf(source.owner) : source.pixels;
    if (!pixels) return 0;
    SdlRenderer::TextureId id = renderer.Upload(source.width, source.height, pixels);
    const std::size_t bytes =
        static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * 4;
    textures_.emplace(source.key,
                      Uploaded{id, frame_, source.reloadable && bytes >= IDLE_RELEASE_BYTES});
    // the device copy is what draws from now on
    if (id && releasePixels_ && source.uploaded) source.uploaded(source.owner);
    return id;
}

void SdlDrawList::MarkShown() {
    for (const DrawItem& item : items_)
        if (item.kind == DrawItem::Kind::Image || item.kind == DrawItem::Kind::NineSlice) {
            auto it = textures_.find(item.source.key);
            if (it != textures_.end()) it->second.lastShown = frame_;
        }
}

void SdlDrawList::ReleaseIdle(SdlRenderer& renderer) {
    // a look once a second at 60 frames a second is soon enough
    if (frame_ % 60 != 0) return;
    bool released = false;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.idleRelease && frame_ - it->second.lastShown > IDLE_FRAMES) {
            const std::uint64_t key = it->first;
            std::erase_if(scaled_, [&](const Scaled& s) {
                if (s.key != key) return false;
                renderer.Release(s.texture);
                return true;
            });
            renderer.Release(it->second.id);
            it = textures_.erase(it);
            released = true;
        } else {
            ++it;
        }
    }
#ifdef __GLIBC__
    // the freed pixels lie among live blocks, where glibc keeps them for the process; give the
    // whole pages among them back
    if (released) ::malloc_trim(0);
#else
    (void)released;
#endif
}

namespace {

// Pictures at least this many output pixels big are worth a stretched copy.
constexpr float PRESCALE_MIN_AREA = 120000.0f;
// Stretched copies held at once, the most recent: two large pictures drawn in one frame (a
// screen's background and one passing over it; each is up to a screen of pixels). A copy lasts
// while frames draw from it: a screen that stays the same is drawn from the cached layer.
constexpr std::size_t PRESCALE_KEEP = 2;

}  // namespace

template <typename Drop>
void SdlDrawList::ReleaseScaled(SdlRenderer& renderer, Drop drop) {
    std::erase_if(scaled_, [&](const Scaled& s) {
        if (!drop(s)) return false;
        renderer.Release(s.texture);
        return true;
    });
}

SdlRenderer::TextureId SdlDrawList::Prescaled(SdlRenderer& renderer, const PixelSource& source,
                                              int w, int h, const PixelBox& part) {
    for (std::size_t i = 0; i < scaled_.size(); ++i)
        if (scaled_[i].key == source.key && scaled_[i].width == w && scaled_[i].height == h &&
            scaled_[i].part == part) {
            Scaled hit = scaled_[i];
            hit.lastDrawn = frame_;
            scaled_.erase(scaled_.begin() + static_cast<std::ptrdiff_t>(i));
            scaled_.push_back(hit);
            return hit.texture;
        }
    // stretched by the renderer from its own copy (linear filtering), so no CPU pixels are needed
    const SdlRenderer::TextureId whole = Texture(renderer, source);
    if (!whole) return 0;
    // A copy of this picture at another size or part that this frame has not drawn from (a
    // zooming or moving picture is stretched afresh every frame) goes before the new one is
    // made, and so does the oldest beyond PRESCALE_KEEP: no more screens of pixels are held even
    // for a moment.
    ReleaseScaled(renderer,
                  [&](const Scaled& s) { return s.key == source.key && s.lastDrawn != frame_; });
    if (scaled_.size() >= PRESCALE_KEEP) {
        renderer.Release(scaled_.front().texture);
        scaled_.erase(scaled_.begin());
    }
    SdlRenderer::TextureId id =
        renderer.Stretch(whole, w, h,
                         {static_cast<float>(part.x), static_cast<float>(part.y),
                          static_cast<float>(part.w), static_cast<float>(part.h)});
    if (!clips_.empty()) renderer.SetClip(clips_.back());  // drawing into a texture reset it
    if (!id) return 0;
    scaled_.push_back({source.key, w, h, part, id, frame_});
    return id;
}

void SdlDrawList::ReleaseLayer(SdlRenderer& renderer) {
    renderer.Release(layer_);
    layer_ = 0;
    layerItems_ = 0;
}

namespace {

// FNV-1a over the bytes of each value.
struct Hasher {
    std::uint64_t h = 14695981039346656037ull;
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void Add(const T& value) {
        Bytes(&value, sizeof value);
    }
};

}  // namespace

std::uint64_t SdlDrawList::ItemHash(const DrawItem& item) {
    Hasher h;
    h.Add(item.kind);
    h.Add(item.source.key);
    h.Add(item.source.width);
    h.Add(item.source.height);
    h.Add(item.rect.x);
    h.Add(item.rect.y);
    h.Add(item.rect.w);
    h.Add(item.rect.h);
    h.Add(item.degrees);
    h.Add(item.flipX);
    h.Add(item.flipY);
    h.Add(item.tint.r);
    h.Add(item.tint.g);
    h.Add(item.tint.b);
    h.Add(item.tint.a);
    if (item.kind == DrawItem::Kind::NineSlice) {
        h.Add(item.corner);
        h.Add(item.dstCorner);
        h.Add(item.solidMiddle);
    }
    if (item.kind == DrawItem::Kind::Text) {
        if (item.text) h.Bytes(item.text->data(), item.text->size());
        h.Add(item.text ? item.text->size() : std::size_t{0});
        h.Add(item.fontSize);
        h.Add(item.bold);
        h.Add(item.wrap);
        h.Add(item.align);
        h.Add(item.textScaleX);
        h.Add(item.textScaleY);
        h.Add(item.caret);
        h.Add(item.caretChars);
    }
    return h.h;
}

std::uint64_t SdlDrawList::Fingerprint() const {
    Hasher h;
    h.Add(items_.size());
    for (const DrawItem& item : items_)
        h.Add(ItemHash(item));
    return h.h;
}

void SdlDrawList::Forget(SdlRenderer& renderer, std::uint64_t key) {
    auto it = textures_.find(key);
    if (it == textures_.end()) return;
    renderer.Release(it->second.id);
    textures_.erase(it);
}

TextRasteriser::Rendered SdlDrawList::RenderText(TextRasteriser& text, const DrawItem& item) {
    if (!item.text || item.text->empty()) return {};
    const int wrapWidth = item.wrap ? std::max(1, static_cast<int>(item.rect.w)) : 0;
    return text.Render(*item.text, item.fontSize, item.bold, wrapWidth,
                       static_cast<int>(item.align) % 3);
}

void SdlDrawList::DrawOne(SdlRenderer& renderer, TextRasteriser* text, const DrawItem& item) {
    switch (item.kind) {
        case DrawItem::Kind::Image: {
            const int w = static_cast<int>(std::lround(item.rect.w));
            const int h = static_cast<int>(std::lround(item.rect.h));
            if (!renderer.Accelerated() && item.degrees == 0.0f && item.source.width > 0 &&
                item.rect.w * item.rect.h >= PRESCALE_MIN_AREA &&
                (w != item.source.width || h != item.source.height) && w > 0 && h > 0 &&
                w <= 4096 && h <= 4096) {
                const int x = static_cast<int>(std::round(item.rect.x));
                const int y = static_cast<int>(std::round(item.rect.y));
                // only what lies on the output is stretched (an unflipped picture; a
                // flipped one is kept whole)
                PixelBox part{0, 0, w, h};
                if (!item.flipX && !item.flipY) {
                    const int x0 = std::clamp(-x, 0, w), y0 = std::clamp(-y, 0, h);
                    const int x1 = std::clamp(renderer.Width() - x, x0, w);
                    const int y1 = std::clamp(renderer.Height() - y, y0, h);
                    part = {x0, y0, x1 - x0, y1 - y0};
                }
                if (part.w <= 0 || part.h <= 0) break;  // entirely off the output
                if (buildingLayer_) {
                    // drawn once, into the layer: straight from the picture, no copy kept
                    renderer.DrawStretched(Texture(renderer, item.source), w, h,
                                           {static_cast<float>(part.x), static_cast<float>(part.y),
                                            static_cast<float>(part.w), static_cast<float>(part.h)},
                                           static_cast<float>(x + part.x),
                                           static_cast<float>(y + part.y), item.tint);
                    break;
                }
                if (SdlRenderer::TextureId scaled = Prescaled(renderer, item.source, w, h, part)) {
                    renderer.Draw(scaled,
                                  {static_cast<float>(x + part.x), static_cast<float>(y + part.y),
                                   static_cast<float>(part.w), static_cast<float>(part.h)},
                                  0, item.flipX, item.flipY, item.tint);
                    break;
                }
            }
            renderer.Draw(Texture(renderer, item.source), item.rect, item.degrees, item.flipX,
                          item.flipY, item.tint);
            break;
        }
        case DrawItem::Kind::NineSlice:
            renderer.DrawNineSlice(Texture(renderer, item.source), item.rect, item.corner,
                                   item.dstCorner, item.tint, item.solidMiddle);
            break;
        case DrawItem::Kind::Fill:
            renderer.FillRect(item.rect, item.tint);
            break;
        case DrawItem::Kind::Clip: {
            PixelRect c = item.rect;
            if (!clips_.empty()) {  // nested clips intersect
                const PixelRect& o = clips_.back();
                float x0 = std::max(c.x, o.x), y0 = std::max(c.y, o.y);
                float x1 = std::min(c.x + c.w, o.x + o.w), y1 = std::min(c.y + c.h, o.y + o.h);
                c = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            }
            clips_.push_back(c);
            renderer.SetClip(c);
            break;
        }
        case DrawItem::Kind::Unclip:
            if (!clips_.empty()) clips_.pop_back();
            if (clips_.empty())
                renderer.ClearClip();
            else
                renderer.SetClip(clips_.back());
            break;
        case DrawItem::Kind::Text: {
            if (!text || !item.text || item.tint.a <= 0) break;
            const TextRasteriser::Rendered r = RenderText(*text, item);
            // an empty line still has a height, where the caret stands
            float w = static_cast<float>(r.width) * item.textScaleX;
            float h = (r.texture ? static_cast<float>(r.height)
                                 : static_cast<float>(item.fontSize) * 1.2f) *
                      item.textScaleY;
            const float column = static_cast<float>(static_cast<int>(item.align) % 3);
            const float row = static_cast<float>(static_cast<int>(item.align) / 3);
            float x = item.rect.x + (item.rect.w - w) * 0.5f * column;
            float y = item.rect.y + (item.rect.h - h) * 0.5f * row;
            if (r.texture) renderer.Draw(r.texture, {x, y, w, h}, 0, false, false, item.tint);
            if (item.caret) {
                // after the last line, which is the bottom line of the text, or inside a
                // one-line text after the characters before the caret
                float line =
                    std::min(h, static_cast<float>(item.fontSize) * 1.2f * item.textScaleY);
                float at = w;
                if (item.caretChars >= 0 && h <= line + 0.5f) {
                    caretPrefix_.clear();
                    const std::string& all = *item.text;
                    const std::size_t end = Utf8::Advance(all, 0, item.caretChars);
                    if (end < all.size()) {
                        caretPrefix_.assign(all, 0, end);
                        at = caretPrefix_.empty()
                                 ? 0.0f
                                 : static_cast<float>(
                                       text->Render(caretPrefix_, item.fontSize, item.bold, 0, 0)
                                           .width) *
                                       item.textScaleX;
                    }
                }
                renderer.FillRect({x + at + 1.0f, y + h - line, 2.0f, line}, item.tint);
            }
            break;
        }
    }
}

bool SdlDrawList::Draws(std::uint64_t key, std::size_t count) const {
    for (std::size_t i = 0; i < count && i < items_.size(); ++i)
        if (items_[i].kind == DrawItem::Kind::Image && items_[i].source.key == key) return true;
    return false;
}

void SdlDrawList::Play(SdlRenderer& renderer, TextRasteriser* text, DrawTint background) {
    ++frame_;
    MarkShown();
    clips_.clear();
    // the copies of pictures this frame does not draw go before any new one is made (a screen's
    // background replaced by the next screen's)
    ReleaseScaled(renderer, [&](const Scaled& s) { return !Draws(s.key, items_.size()); });
    // Each item's hash; the leading items that did not change since the last frame, up to a
    // point outside every clip, are what a cached layer can hold.
    hashes_.resize(items_.size());
    std::size_t same = 0;
    bool stillSame = true;
    int depth = 0;
    Hasher bg;
    bg.Add(background);
    bg.Add(renderer.Width());
    bg.Add(renderer.Height());
    stillSame = bg.h == lastBackground_;
    lastBackground_ = bg.h;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        hashes_[i] = ItemHash(items_[i]);
        if (items_[i].kind == DrawItem::Kind::Clip) ++depth;
        if (items_[i].kind == DrawItem::Kind::Unclip) --depth;
        stillSame = stillSame && i < lastHashes_.size() && hashes_[i] == lastHashes_[i];
        if (stillSame && depth == 0) same = i + 1;
    }
    hashes_.swap(lastHashes_);
    // Something the layer holds changed: its screen of pixels goes until the screen settles
    // again (it is not kept while nothing is layered).
    if (layerItems_ > same || !useLayer_) ReleaseLayer(renderer);
    // The same leading items unchanged for a few frames in a row: worth drawing once into the
    // layer (a layer remade every few frames costs more than it saves).
    settled_ = same == lastSame_ ? settled_ + 1 : 0;
    if (useLayer_ && same > layerItems_ && settled_ >= LAYER_SETTLE_FRAMES &&
        same >= LAYER_MIN_ITEMS) {
        // The layer holds its pictures from now on: their stretched copies go before it is
        // made, and they are drawn into it straight from the pictures, so that a copy and the
        // layer (each up to a screen of pixels) are never held at once.
        ReleaseScaled(renderer, [&](const Scaled& s) { return Draws(s.key, same); });
        if (!layer_ || renderer.TextureWidth(layer_) != renderer.Width() ||
            renderer.TextureHeight(layer_) != renderer.Height()) {
            renderer.Release(layer_);
            layer_ = renderer.CreateTarget(renderer.Width(), renderer.Height());
        }
        if (layer_ && renderer.SetTarget(layer_)) {
            renderer.Clear(background);
            buildingLayer_ = true;
            for (std::size_t i = 0; i < same; ++i)
                DrawOne(renderer, text, items_[i]);
            buildingLayer_ = false;
            renderer.SetTarget(0);
            layerItems_ = same;
        }
    }
    lastSame_ = same;
    std::size_t from = 0;
    if (layerItems_ > 0) {
        renderer.Draw(
            layer_,
            {0, 0, static_cast<float>(renderer.Width()), static_cast<float>(renderer.Height())}, 0,
            false, false, {});
        from = layerItems_;
        // the texts in the layer are still on screen: their textures are kept for when the
        // layer is drawn again
        if (text)
            for (std::size_t i = 0; i < from; ++i)
                if (items_[i].kind == DrawItem::Kind::Text) RenderText(*text, items_[i]);
    } else {
        renderer.Clear(background);
    }
    for (std::size_t i = from; i < items_.size(); ++i)
        DrawOne(renderer, text, items_[i]);
    if (!clips_.empty()) renderer.ClearClip();
    if (text) text->EndFrame();
    // a copy serves the frames that draw from it: one this frame did not use (its picture left
    // the screen, or went into the layer) is let go
    ReleaseScaled(renderer, [&](const Scaled& s) { return s.lastDrawn != frame_; });
    ReleaseIdle(renderer);
    renderer.Present();
}

}  // namespace engine
