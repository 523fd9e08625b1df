/*
 * Measures text with two SDL_ttf fonts, regular and bold, opened on first use and resized as
 * needed. The measuring methods go through At, which calls Ready, and fall back to the estimate
 * when it returns null.
 */
#include "engine/ui/sdl/sdl_font_metrics.h"

#include <SDL_ttf.h>

#include "engine/base/log.h"

namespace engine {

SdlFontMetrics::SdlFontMetrics(std::string regularPath, std::string boldPath)
    : paths_{std::move(regularPath), std::move(boldPath)} {}

SdlFontMetrics::~SdlFontMetrics() {
    for (TTF_Font* f : fonts_)
        if (f) TTF_CloseFont(f);
    if (initialised_) TTF_Quit();
}

// Start-up is tried once and its failure is remembered. One font that does not open makes both
// weights unavailable, though the other stays open until the destructor closes it.
bool SdlFontMetrics::Ready() {
    if (!initialised_ && !failed_) {
        if (TTF_Init() != 0) {
            error_ = std::string("cannot start SDL_ttf: ") + TTF_GetError();
            failed_ = true;
            Log::Warning(error_);
            return false;
        }
        initialised_ = true;
        for (int i = 0; i < 2; ++i) {
            fonts_[i] = TTF_OpenFont(paths_[i].c_str(), 16);
            sizes_[i] = 16;
            if (!fonts_[i]) {
                error_ = "cannot open font " + paths_[i] + ": " + TTF_GetError();
                failed_ = true;
            }
        }
        // opened on first use: the program's log says once why labels are only estimated
        if (failed_) Log::Warning(error_);
    }
    return !failed_;
}

TTF_Font* SdlFontMetrics::At(int pixelSize, bool bold) {
    if (!Ready() || pixelSize <= 0) return nullptr;
    const int i = bold ? 1 : 0;
    // The recorded size changes only after SDL_ttf accepts it, so a failed resize is tried again
    // next time.
    if (sizes_[i] != pixelSize) {
        if (TTF_SetFontSize(fonts_[i], pixelSize) != 0) return nullptr;
        sizes_[i] = pixelSize;
    }
    return fonts_[i];
}

int SdlFontMetrics::LineWidth(std::string_view text, int pixelSize, bool bold) {
    TTF_Font* font = At(pixelSize, bold);
    if (!font) return Estimated().LineWidth(text, pixelSize, bold);
    if (text.empty()) return 0;
    // SDL_ttf needs a terminated string, which a string_view does not promise; the member buffer
    // saves allocating for each measurement.
    scratch_.assign(text);
    int w = 0, h = 0;
    TTF_SizeUTF8(font, scratch_.c_str(), &w, &h);
    return w;
}

int SdlFontMetrics::LineHeight(int pixelSize, bool bold) {
    TTF_Font* font = At(pixelSize, bold);
    return font ? TTF_FontHeight(font) : Estimated().LineHeight(pixelSize, bold);
}

int SdlFontMetrics::LineSkip(int pixelSize, bool bold) {
    TTF_Font* font = At(pixelSize, bold);
    return font ? TTF_FontLineSkip(font) : Estimated().LineSkip(pixelSize, bold);
}

}  // namespace engine
