// engine/ui/text_layout.h — how a label's text is fitted into its box: measuring, line breaking,
// "best fit" and the ellipsis.
//
// A label draws its text as large as its font size allows, but never larger than its box: when
// the text does not fit, the font shrinks a pixel at a time down to a floor; a wrapping label
// breaks its lines at blanks at every size it tries, and takes the largest size at which no word
// has to be broken between its letters; only where even the floor needs that is a word wider
// than the box broken (or, with `breakWords` off, left whole and cut); when even the floor is
// too large, what fits is drawn and the last line ends in "…". The drawer and the layout check
// (check-layout) both ask FitText, so what is checked is what is drawn.
//
// Measuring needs the real font: the program installs its font library's metrics
// (SdlFontMetrics, engine/ui/sdl/sdl_font_metrics.h) with FontMetrics::Install. Without one, an
// estimate of half the pixel size per letter is used (plain headless tests).
#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Sizes of text in a font, in pixels.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    /// Width of one line of `text` (no line breaks in it).
    virtual int LineWidth(std::string_view text, int pixelSize, bool bold) = 0;
    /// Height of one line: what a one-line text is tall.
    virtual int LineHeight(int pixelSize, bool bold) = 0;
    /// Distance from one line to the next.
    virtual int LineSkip(int pixelSize, bool bold) = 0;

    /// Makes `metrics` the one used by every label (null: the estimate); the caller keeps it
    /// alive while it is installed.
    static void Install(FontMetrics* metrics);
    /// The installed metrics, or the estimate.
    static FontMetrics& Current();
    /// The estimate: half the pixel size per letter, a line 1.17 times the pixel size.
    static FontMetrics& Estimated();
};

/// What a text looks like inside its box.
struct TextFit {
    int pixelSize = 0;    ///< the size drawn
    std::string shown;    ///< the text as drawn: lines broken with '\n', "…" where it was cut
    int width = 0;        ///< pixels of the widest line
    int height = 0;       ///< pixels of all lines
    bool fits = true;     ///< the whole text is shown inside the box
    bool shrunk = false;  ///< drawn smaller than its font size
};

/// How a text may be fitted.
struct TextFitRules {
    int pixelSize = 14;     ///< the size wanted
    int minPixelSize = 14;  ///< the smallest size it may shrink to (≤ pixelSize)
    bool wrap = true;       ///< lines may break at the box's width
    bool bold = false;
    bool ellipsis = true;  ///< cut what does not fit at the floor and end it with "…"
    /// A word wider than the box at the floor is broken between its letters; off, it stays
    /// whole and what does not fit is cut (a name in a row ends in "…" rather than in pieces).
    bool breakWords = true;
};

/// Fits `text` into a box of `boxWidth` × `boxHeight` pixels.
TextFit FitText(std::string_view text, float boxWidth, float boxHeight, const TextFitRules& rules,
                FontMetrics& metrics);

}  // namespace engine
