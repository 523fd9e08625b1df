#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/utf8.h"

namespace engine {

namespace {

// Half the pixel size per letter: near DejaVu Sans's average, for runs without a font.
class Estimate : public FontMetrics {
public:
    int LineWidth(std::string_view text, int pixelSize, bool bold) override {
        int letters = 0;
        for (std::size_t at = 0; at < text.size(); at = Utf8::Next(text, at))
            ++letters;
        return static_cast<int>(std::lround(letters * pixelSize * (bold ? 0.6 : 0.55)));
    }
    int LineHeight(int pixelSize, bool) override {
        return static_cast<int>(std::ceil(pixelSize * 1.17));
    }
    int LineSkip(int pixelSize, bool bold) override { return LineHeight(pixelSize, bold); }
};

// Not owned. Null makes Current fall back to the estimate.
FontMetrics* installed = nullptr;

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";  // …

// One attempt at one size.
struct Attempt {
    std::vector<std::string> lines;
    int width = 0;
    int height = 0;
    bool brokeWord = false;  // a word was broken between its letters
};

class Fitter {
public:
    Fitter(std::string_view text, float boxWidth, float boxHeight, const TextFitRules& rules,
           FontMetrics& metrics)
        : text_(text),
          boxWidth_(boxWidth),
          boxHeight_(boxHeight),
          rules_(rules),
          metrics_(metrics) {}

    // The text laid out at `size`: its own lines, broken further at the box's width when the
    // label wraps (a word wider than the box between its letters only when `breakWords`).
    Attempt Lay(int size, bool breakWords = true) const {
        Attempt a;
        std::string_view rest = text_;
        for (;;) {
            std::size_t nl = rest.find('\n');
            std::string_view paragraph = rest.substr(0, nl);
            if (rules_.wrap)
                a.brokeWord = Break(paragraph, size, breakWords, a.lines) || a.brokeWord;
            else
                a.lines.emplace_back(paragraph);
            if (nl == std::string_view::npos) break;
            rest = rest.substr(nl + 1);
        }
        Measure(a, size);
        return a;
    }

    bool Fits(const Attempt& a) const {
        return static_cast<float>(a.width) <= boxWidth_ + 0.5f &&
               static_cast<float>(a.height) <= boxHeight_ + 0.5f;
    }
    // Fits with every word whole.
    bool FitsWhole(const Attempt& a) const { return Fits(a) && !a.brokeWord; }

    // What fits at `size`, the rest cut and marked with "…".
    Attempt Cut(Attempt a, int size) const {
        const int lineHeight = metrics_.LineHeight(size, rules_.bold);
        const int skip = std::max(1, metrics_.LineSkip(size, rules_.bold));
        std::size_t room = 1;
        if (boxHeight_ >= static_cast<float>(lineHeight))
            room += static_cast<std::size_t>((boxHeight_ + 0.5f - static_cast<float>(lineHeight)) /
                                             static_cast<float>(skip));
        const bool dropped = a.lines.size() > room;
        if (dropped) a.lines.resize(room);
        for (std::size_t i = 0; i < a.lines.size(); ++i) {
            const bool last = i + 1 == a.lines.size();
            std::string& line = a.lines[i];
            if (static_cast<float>(Width(line, size)) <= boxWidth_ + 0.5f && !(last && dropped))
                continue;
            // the longest start of the line that still fits with the ellipsis after it
            std::string_view all = line;
            std::size_t keep = 0;
            for (std::size_t at = 0; at < all.size();) {
                std::size_t next = Utf8::Next(all, at);
                std::string candidate(all.substr(0, next));
                candidate.append(ELLIPSIS);
                if (static_cast<float>(Width(candidate, size)) > boxWidth_ + 0.5f) break;
                keep = next;
                at = next;
            }
            while (keep > 0 && all[keep - 1] == ' ')
                --keep;
            line = std::string(all.substr(0, keep)) + std::string(ELLIPSIS);
        }
        Measure(a, size);
        return a;
    }

private:
    int Width(std::string_view s, int size) const {
        return s.empty() ? 0 : metrics_.LineWidth(s, size, rules_.bold);
    }

    void Measure(Attempt& a, int size) const {
        a.width = 0;
        for (const std::string& line : a.lines)
            a.width = std::max(a.width, Width(line, size));
        // The first line counts its full height and each further one a skip: three lines with
        // height and skip 17 are 17 + 2 * 17 = 51 tall.
        const int n = static_cast<int>(std::max<std::size_t>(1, a.lines.size()));
        a.height =
            metrics_.LineHeight(size, rules_.bold) + (n - 1) * metrics_.LineSkip(size, rules_.bold);
    }

    // Greedy breaking at blanks; a word wider than the box is broken between its letters when
    // `breakWords`, else left whole on a line of its own. True when a word was broken.
    bool Break(std::string_view paragraph, int size, bool breakWords,
               std::vector<std::string>& out) const {
        bool broke = false;
        std::string line;
        std::size_t at = 0;
        bool any = false;
        while (at <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', at);
            if (end == std::string_view::npos) end = paragraph.size();
            std::string_view word = paragraph.substr(at, end - at);
            at = end + 1;
            if (word.empty()) {
                if (end == paragraph.size()) break;
                continue;
            }
            std::string candidate =
                line.empty() ? std::string(word) : line + " " + std::string(word);
            if (static_cast<float>(Width(candidate, size)) <= boxWidth_ + 0.5f) {
                line = std::move(candidate);
                continue;
            }
            if (!line.empty()) {
                out.push_back(std::move(line));
                any = true;
            }
            line = std::string(word);
            // a word alone wider than the box goes on in pieces
            while (breakWords && static_cast<float>(Width(line, size)) > boxWidth_ + 0.5f) {
                std::size_t keep = Utf8::Next(line, 0);
                for (std::size_t c = keep; c < line.size();) {
                    std::size_t next = Utf8::Next(line, c);
                    if (static_cast<float>(Width(std::string_view(line).substr(0, next), size)) >
                        boxWidth_ + 0.5f)
                        break;
                    keep = next;
                    c = next;
                }
                if (keep >= line.size()) break;
                out.push_back(line.substr(0, keep));
                any = true;
                broke = true;
                line.erase(0, keep);
            }
        }
        if (!line.empty() || !any) out.push_back(std::move(line));
        return broke;
    }

    std::string_view text_;
    float boxWidth_, boxHeight_;
    const TextFitRules& rules_;
    FontMetrics& metrics_;
};

TextFit Result(const Attempt& a, int size, int wanted, bool fits) {
    TextFit fit;
    fit.pixelSize = size;
    fit.width = a.width;
    fit.height = a.height;
    fit.fits = fits;
    fit.shrunk = size < wanted;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        if (i > 0) fit.shown.push_back('\n');
        fit.shown += a.lines[i];
    }
    return fit;
}

}  // namespace

void FontMetrics::Install(FontMetrics* metrics) {
    installed = metrics;
}

FontMetrics& FontMetrics::Estimated() {
    static Estimate estimate;
    return estimate;
}

FontMetrics& FontMetrics::Current() {
    return installed != nullptr ? *installed : Estimated();
}

TextFit FitText(std::string_view text, float boxWidth, float boxHeight, const TextFitRules& rules,
                FontMetrics& metrics) {
    const int wanted = std::max(1, rules.pixelSize);
    const int floor = std::clamp(rules.minPixelSize, 1, wanted);
    Fitter fitter(text, boxWidth, boxHeight, rules, metrics);
    if (text.empty()) return Result(fitter.Lay(wanted), wanted, wanted, true);
    Attempt best = fitter.Lay(wanted);
    if (fitter.FitsWhole(best)) return Result(best, wanted, wanted, true);
    Attempt low = fitter.Lay(floor);
    // Every word whole at some size: the largest such size. Else words wider than the box at
    // the floor are broken between letters (the largest size that fits so), or, when words may
    // not break, left whole and the text cut.
    const bool whole = fitter.FitsWhole(low);
    if (!whole && !rules.breakWords) low = fitter.Lay(floor, /*breakWords=*/false);
    if (!fitter.Fits(low)) {
        if (!rules.ellipsis) return Result(low, floor, wanted, false);
        return Result(fitter.Cut(std::move(low), floor), floor, wanted, false);
    }
    if (!whole && fitter.Fits(best)) return Result(best, wanted, wanted, true);
    // the largest size that fits, between the floor (fits) and the wanted size (does not)
    int lo = floor, hi = wanted;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        Attempt a = fitter.Lay(mid);
        if (whole ? fitter.FitsWhole(a) : fitter.Fits(a)) {
            lo = mid;
            low = std::move(a);
        } else {
            hi = mid;
        }
    }
    return Result(low, lo, wanted, true);
}

}  // namespace engine
