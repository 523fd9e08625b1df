#include "game/service/string_extensions.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/base/utf8.h"

namespace game {
namespace {

// A byte that does not start a valid UTF-8 sequence becomes a value above every code point,
// so it matches only the same byte.
constexpr char32_t RAW_BYTE_BASE = 0x110000;

std::vector<char32_t> UpperCharacters(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const engine::Utf8::Character c = engine::Utf8::Decode(text, i);
        out.push_back(c.valid ? engine::Utf8::ToUpper(c.codePoint) : RAW_BYTE_BASE + c.codePoint);
        i += c.length;
    }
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
