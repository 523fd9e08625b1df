/*
 * Turns colours into luminance and contrast figures, finds the rectangle a widget draws in, and
 * fits a label's text to its box. The fit is cached in the Text itself: Fitted compares its inputs
 * with the stored key and calls FitText again only when one differs, taking its lower size limit
 * from FloorSize.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Undoes the sRGB transfer curve, which is a straight line near black and a power curve above it,
// since luminance weights apply to linear light only.
float Linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float RelativeLuminance(Color c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float ContrastRatio(Color a, Color b) {
    const float la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    // Taking max over min makes the order of the arguments irrelevant.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color Over(Color top, Color under) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
            top.b * a + under.b * (1 - a), 1};
}

RectTransform& Graphic::rectTransform() const {
    auto* rt = gameObject().GetComponent<RectTransform>();
    ENGINE_ASSERT(rt != nullptr,
                  "a Graphic's object needs a RectTransform: add it before the Graphic");
    return *rt;
}

int Text::FloorSize() const {
    if (!bestFit) return fontSize;
    if (minFontSize > 0) return std::min(minFontSize, fontSize);
    // Rounds up, so a fontSize of 14 gives 8.4 and a floor of 9.
    return std::max(1, static_cast<int>(std::ceil(static_cast<float>(fontSize) * 0.6f)));
}

// The returned reference points at the cached member, so a later call with other inputs overwrites
// what it shows.
const TextFit& Text::Fitted(Vector2 boxPixels, float pixelsPerUnit) const {
    FontMetrics& metrics = FontMetrics::Current();
    const bool bold = fontStyle == FontStyle::Bold;
    FitKey& k = fitKey_;
    if (k.text == text && k.width == boxPixels.x && k.height == boxPixels.y &&
        k.scale == pixelsPerUnit && k.fontSize == fontSize && k.minFontSize == minFontSize &&
        k.wrap == wrap && k.bestFit == bestFit && k.bold == bold && k.breakWords == breakWords &&
        k.metrics == &metrics)
        return fit_;
    k = {text, boxPixels.x, boxPixels.y, pixelsPerUnit, fontSize, minFontSize,
         wrap, bestFit,     bold,        breakWords,    &metrics};
    TextFitRules rules;
    rules.pixelSize =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelsPerUnit)));
    rules.minPixelSize =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(FloorSize()) * pixelsPerUnit)));
    rules.wrap = wrap;
    rules.bold = bold;
    // Without best fit FloorSize returns fontSize, so both pixel sizes above are equal and nothing
    // can shrink.
    rules.ellipsis = bestFit;
    rules.breakWords = breakWords;
    fit_ = FitText(text, boxPixels.x, boxPixels.y, rules, metrics);
    return fit_;
}

}  // namespace engine
