/*
 * Reads UTF-8 strictly and builds upper-casing and caseless search on that reading. Decode judges
 * one sequence, and the loops step by the length it returns, which is at least 1 even for a
 * malformed byte, so they always reach the end. What a malformed byte leads to differs: IsValid
 * and CodePoints give up, ToUpper copies it, and the search turns it into a value of its own.
 */
#include "engine/base/utf8.h"

#include <algorithm>
#include <vector>

namespace engine::Utf8 {

Character Decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // Every failure below returns this one-byte result, so the caller tries again at the very next
    // byte, even if some continuation bytes had matched.
    Character malformed{lead, 1, false};
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest value that needs this many bytes; anything below it is an overlong form.
    char32_t minimum = 0;
    if (lead < 0x80) {
        return {lead, 1, true};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return malformed;
    }
    // Must come before the loop reads ahead. With `at` below the size, the subtraction cannot
    // wrap.
    if (length > text.size() - at) return malformed;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return malformed;
        // Each byte adds six bits: 0xC3 0xB1 starts as 3 and becomes 0xC0 | 0x31 = 0xF1, "ñ".
        cp = (cp << 6) | (next & 0x3F);
    }
    // 0xC0 0x80, for one, yields 0, below its minimum of 0x80, and is refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return malformed;
    return {cp, length, true};
}

bool IsValid(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Character c = Decode(text, at);
        if (!c.valid) return false;
        at += c.length;
    }
    return true;
}

std::optional<std::u32string> CodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Character c = Decode(text, at);
        if (!c.valid) return std::nullopt;
        out.push_back(c.codePoint);
        at += c.length;
    }
    return out;
}

// The range picks the shortest form: 0xF1 is written as 0xC3 0xB1. The value itself is not
// checked, so the caller must pass a real code point.
void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t ToUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c < 0x80) return c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Capitals are even here, so clearing the lowest bit finds them: 0x101 becomes 0x100. The
    // dotted and dotless i do not form such a pair.
    if (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) return c & ~char32_t{1};
    // Here the capitals are odd: 0x13A becomes 0x139, and 0x139 stays.
    if (c >= 0x139 && c <= 0x148) return (c % 2 == 0) ? c - 1 : c;
    if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
    if (c >= 0x179 && c <= 0x17E) return (c % 2 == 0) ? c - 1 : c;
    // Must precede the range below, which would turn it into 0x3A2 instead of sigma.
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

std::string ToUpper(std::string_view text) {
    std::string out;
    // Also the final size, as each mapping above keeps the character's length in UTF-8.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Character c = Decode(text, at);
        if (c.valid) {
            Append(out, ToUpper(c.codePoint));
        } else {
            out += text[at];
        }
        at += c.length;
    }
    return out;
}

namespace {

// A byte that does not start a valid UTF-8 sequence becomes a value above every code point,
// so it matches only the same byte.
constexpr char32_t RAW_BYTE_BASE = 0x110000;

std::vector<char32_t> UpperCharacters(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Character c = Decode(text, i);
        out.push_back(c.valid ? ToUpper(c.codePoint) : RAW_BYTE_BASE + c.codePoint);
        i += c.length;
    }
    return out;
}

}  // namespace

bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    // Comparing whole characters keeps a match from starting inside one: a lone 0xB1 becomes
    // 0x1100B1 and does not match "ñ", held as 0xD1.
    const std::vector<char32_t> haystack = UpperCharacters(text);
    const std::vector<char32_t> wanted = UpperCharacters(needle);
    return std::search(haystack.begin(), haystack.end(), wanted.begin(), wanted.end()) !=
           haystack.end();
}

}  // namespace engine::Utf8
