// SdlText: turns UTF-8 text into textures with SDL_ttf and a real font (DejaVu Sans from
// Debian's fonts-dejavu-core, which covers Spanish letters, ¿ and ¡).
//
// Rendered lines are cached by text, size, weight and wrap width, so a label that does not
// change costs one texture for its whole life; entries not drawn for a while are released
// (EndFrame). Text is rendered white and tinted when drawn.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/ui/sdl/sdl_font_metrics.h"

namespace engine {

class SdlText : public TextRasteriser {
public:
    // The font files used when the settings name none.
    static constexpr const char* DEFAULT_REGULAR =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* DEFAULT_BOLD =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Text drawn through `renderer`; the font files are opened lazily.
    explicit SdlText(SdlRenderer& renderer, std::string regularPath = DEFAULT_REGULAR,
                     std::string boldPath = DEFAULT_BOLD);
    ~SdlText() override;
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // Whether the fonts could be opened; when not, Error() says why and nothing is drawn.
    bool Ready() { return fonts_.Ready(); }
    const std::string& Error() const { return fonts_.Error(); }

    // The texture for `text` at `pixelSize`, wrapped at `wrapWidth` pixels (0: only at its own
    // line breaks), lines lined up left (column 0), centred (1) or right (2).
    Rendered Render(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                    int column = 0) override;
    // Size of one line of text without rendering it.
    void Measure(const std::string& text, int pixelSize, bool bold, int* width, int* height);
    // Height of a line at `pixelSize` (for laying out carets and rows).
    int LineHeight(int pixelSize, bool bold);

    // Ends a frame: textures not used in the last few hundred frames are released.
    void EndFrame() override;
    int CachedCount() const { return static_cast<int>(cache_.size()); }

private:
    SdlRenderer& renderer_;
    // one font per weight, set to each size in turn (a text is rendered once per change)
    SdlFontMetrics fonts_;
    using Key = std::tuple<std::string, int, bool, int, int>;
    struct Entry {
        Rendered rendered;
        std::uint64_t lastUsed = 0;
    };
    std::map<Key, Entry> cache_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
