#include "game/service/string_extensions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace game {
namespace {

// A byte that does not start a valid UTF-8 sequence becomes a value above every code point,
// so it matches only the same byte.
constexpr char32_t RAW_BYTE_BASE = 0x110000;

// Decodes one character at `text[i]`, advancing `i`; overlong forms, surrogates and truncated
// sequences come back as raw bytes.
char32_t DecodeAt(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return RAW_BYTE_BASE + lead;
    }
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return RAW_BYTE_BASE + lead;
    }
    for (std::size_t k = 1; k < static_cast<std::size_t>(length); ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return RAW_BYTE_BASE + lead;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return RAW_BYTE_BASE + lead;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

// The simple upper-case mapping of the scripts the game's players write in: Latin (ASCII,
// Latin-1, Latin Extended-A), Greek and Cyrillic.
// FIXME: other scripts compare case-sensitively; a full table would cover them.
char32_t ToUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) return c & ~char32_t{1};
    if (c >= 0x139 && c <= 0x148) return (c % 2 == 0) ? c - 1 : c;
    if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
    if (c >= 0x179 && c <= 0x17E) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

std::vector<char32_t> UpperCharacters(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out.push_back(ToUpper(DecodeAt(text, i)));
    return out;
}

}  // namespace

bool StringExtensions::Contains(std::string_view source, std::string_view toCheck,
                                StringComparison comp) {
    if (toCheck.empty()) return true;
    if (comp == StringComparison::Ordinal) return source.find(toCheck) != std::string_view::npos;
    const std::vector<char32_t> haystack = UpperCharacters(source);
    const std::vector<char32_t> needle = UpperCharacters(toCheck);
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

}  // namespace game
