/*
 * Renders strings to textures and keeps them for reuse between frames. Render looks in the cache
 * first, and on a miss draws with SDL_ttf, repacks the pixels and uploads them through the
 * renderer. EndFrame advances the frame counter that stamps each use and releases textures left
 * idle too long, so it must run once a frame.
 */
#include "engine/ui/sdl/sdl_text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <vector>

namespace engine {

namespace {
// A texture unused for this many frames is dropped (about five seconds at 60 frames a second).
constexpr std::uint64_t KEEP_FRAMES = 300;
}  // namespace

SdlText::SdlText(SdlRenderer& renderer, std::string regularPath, std::string boldPath)
    : renderer_(renderer), fonts_(std::move(regularPath), std::move(boldPath)) {}

// The textures are given back through the renderer, which must therefore outlive this object.
SdlText::~SdlText() {
    for (auto& [key, entry] : cache_)
        renderer_.Release(entry.rendered.texture);
}

SdlText::Rendered SdlText::Render(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                  int column) {
    if (text.empty() || pixelSize <= 0 || !Ready()) return {};
    // lines of their own ('\n') are lined up like wrapped ones
    const bool lines = wrapWidth > 0 || text.find('\n') != std::string::npos;
    // The column matters only to text laid out in lines, so it is zeroed for a single line, which
    // then shares one texture whatever its alignment. Colour is not in the key, as the text is
    // rendered white.
    Key key{text, pixelSize, bold, wrapWidth, lines ? column : 0};
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        it->second.lastUsed = frame_;
        return it->second.rendered;
    }
    TTF_Font* font = fonts_.At(pixelSize, bold);
    if (!font) return {};
    SDL_Color white{255, 255, 255, 255};
    // The alignment is a setting of the shared font and persists, so it is set before every
    // wrapped rendering. A wrapWidth of 0 breaks at newlines only.
    if (lines)
        TTF_SetFontWrappedAlign(font, column == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                      : column == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* s = lines ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                                            static_cast<Uint32>(wrapWidth))
                           : TTF_RenderUTF8_Blended(font, text.c_str(), white);
    if (!s) return {};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) *
                                     static_cast<std::size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    // Surface rows may be padded to a longer pitch, while the upload buffer is packed at width * 4
    // bytes, so the rows are copied one by one.
    for (int y = 0; y < rgba->h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch, rgba->w * 4,
                    pixels.data() + static_cast<std::size_t>(y * rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    Rendered r{renderer_.Upload(rgba->w, rgba->h, pixels.data()), rgba->w, rgba->h};
    SDL_FreeSurface(rgba);
    cache_.emplace(std::move(key), Entry{r, frame_});
    return r;
}

// Measures the text as a single unwrapped line. Empty text has width 0 but keeps the font's
// height; without fonts both results are 0.
void SdlText::Measure(const std::string& text, int pixelSize, bool bold, int* width, int* height) {
    int w = 0, h = 0;
    if (Ready())
        if (TTF_Font* font = fonts_.At(pixelSize, bold)) {
            if (!text.empty()) TTF_SizeUTF8(font, text.c_str(), &w, &h);
            if (text.empty()) h = TTF_FontHeight(font);
        }
    if (width) *width = w;
    if (height) *height = h;
}

int SdlText::LineHeight(int pixelSize, bool bold) {
    if (!Ready()) return pixelSize;
    TTF_Font* font = fonts_.At(pixelSize, bold);
    // This is the distance from one line to the next, which can differ from the font height
    // Measure gives for empty text.
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

void SdlText::EndFrame() {
    ++frame_;
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A texture last used in frame 10 survives frame 310 and is released when the counter
        // reaches 311, so a Rendered result should be asked for again rather than held.
        if (frame_ - it->second.lastUsed > KEEP_FRAMES) {
            renderer_.Release(it->second.rendered.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
