/*
 * Replays a recorded list of draw items onto an SdlRenderer, in list order, so later items cover
 * earlier ones. Pictures are uploaded the first time an item needs them and then found by their
 * source key, frame after frame, until Forget drops them. Text is rendered through the
 * TextRasteriser during the replay, and clips live on a stack that starts empty with each Play.
 * Since the cached ids belong to the renderer that made them, Texture, Forget and Play must be
 * given the same one.
 */
#include "engine/render/sdl_draw_list.h"

#include <algorithm>

namespace engine {

SdlRenderer::TextureId SdlDrawList::Texture(SdlRenderer& renderer, const PixelSource& source) {
    if (!source.pixels || source.width <= 0 || source.height <= 0) return 0;
    // The key alone decides a hit: new pixels under a known key are not uploaded until Forget has
    // removed the old entry.
    auto it = textures_.find(source.key);
    if (it != textures_.end()) return it->second;
    SdlRenderer::TextureId id = renderer.Upload(source.width, source.height, source.pixels);
    textures_.emplace(source.key, id);
    return id;
}

void SdlDrawList::Forget(SdlRenderer& renderer, std::uint64_t key) {
    auto it = textures_.find(key);
    if (it == textures_.end()) return;
    renderer.Release(it->second);
    textures_.erase(it);
}

void SdlDrawList::Play(SdlRenderer& renderer, TextRasteriser* text, DrawTint background) {
    renderer.Clear(background);
    clips_.clear();
    for (const DrawItem& item : items_) {
        switch (item.kind) {
            case DrawItem::Kind::Image:
                renderer.Draw(Texture(renderer, item.source), item.rect, item.degrees, item.flipX,
                              item.flipY, item.tint);
                break;
            case DrawItem::Kind::NineSlice:
                renderer.DrawNineSlice(Texture(renderer, item.source), item.rect, item.corner,
                                       item.dstCorner, item.tint);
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
                    // An outer clip {0, 0, 100, 100} and an inner {80, 50, 50, 20} give {80, 50,
                    // 20, 20}. Clips that don't overlap give a zero size, not a negative one.
                    c = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
                }
                // The stack holds clips already intersected, so Unclip only has to set the one
                // below again.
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
                // 0 stands for no wrapping, so a wrapped rectangle narrower than one pixel is
                // raised to 1.
                int wrapWidth = item.wrap ? std::max(1, static_cast<int>(item.rect.w)) : 0;
                TextRasteriser::Rendered r;
                if (!item.text->empty())
                    r = text->Render(*item.text, item.fontSize, item.bold, wrapWidth,
                                     static_cast<int>(item.align) % 3);
                // an empty line still has a height, where the caret stands
                float w = static_cast<float>(r.width);
                float h = r.texture ? static_cast<float>(r.height) : item.fontSize * 1.2f;
                // Alignment counts row by row: 5 is column 2, row 1, so the text takes all the
                // spare width on its left and half the spare height above.
                int column = static_cast<int>(item.align) % 3,
                    row = static_cast<int>(item.align) / 3;
                float x = item.rect.x + (item.rect.w - w) * 0.5f * column;
                float y = item.rect.y + (item.rect.h - h) * 0.5f * row;
                if (r.texture) renderer.Draw(r.texture, {x, y, w, h}, 0, false, false, item.tint);
                if (item.caret) {
                    // after the last line, which is the bottom line of the text
                    float line = std::min(h, item.fontSize * 1.2f);
                    // With fontSize 20 a line is 24 high, so in a text 48 high the caret covers
                    // the lower 24.
                    renderer.FillRect({x + w + 1.0f, y + h - line, 2.0f, line}, item.tint);
                }
                break;
            }
        }
    }
    // A clip left open by the list must not carry over into the next frame.
    if (!clips_.empty()) renderer.ClearClip();
    if (text) text->EndFrame();
    renderer.Present();
}

}  // namespace engine
