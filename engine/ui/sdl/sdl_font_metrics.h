// SdlFontMetrics: the sizes of text in the game's font (DejaVu Sans through SDL_ttf), for
// fitting labels into their boxes (engine/ui/text_layout.h). It needs no window: a headless run
// measures exactly what a screenshot draws.
//
// One font file per weight stays open and is set to each size asked for, so measuring at many
// sizes (best fit tries several) keeps only two fonts in memory; SdlText draws through one of
// its own the same way.
#pragma once

#include <string>

#include "engine/ui/text_layout.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

class SdlFontMetrics : public FontMetrics {
public:
    SdlFontMetrics(std::string regularPath, std::string boldPath);
    ~SdlFontMetrics() override;
    SdlFontMetrics(const SdlFontMetrics&) = delete;
    SdlFontMetrics& operator=(const SdlFontMetrics&) = delete;

    /// Whether the fonts could be opened; when not, Error() says why and the estimate is used.
    bool Ready();
    const std::string& Error() const { return error_; }

    int LineWidth(std::string_view text, int pixelSize, bool bold) override;
    int LineHeight(int pixelSize, bool bold) override;
    int LineSkip(int pixelSize, bool bold) override;

    /// The font of that weight set to `pixelSize`, for drawing with SDL_ttf; null when the fonts
    /// cannot be opened. The same font serves every size: the size holds until the next call.
    TTF_Font* At(int pixelSize, bool bold);

private:
    std::string paths_[2];
    TTF_Font* fonts_[2] = {nullptr, nullptr};
    int sizes_[2] = {0, 0};
    std::string error_;
    std::string scratch_;
    bool initialised_ = false;
    bool failed_ = false;
};

}  // namespace engine
