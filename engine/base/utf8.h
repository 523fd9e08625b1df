// engine/base/utf8.h — UTF-8 text, the one way every program reads it.
//
// Every text of the game, the service and the save file is UTF-8. Two kinds of reading:
// - Strict (Decode, IsValid, CodePoints): a byte that starts no character, a sequence cut
//   short, an overlong form, a surrogate or a value past U+10FFFF is not a character. What
//   arrives from outside (a request, a save file, an address typed in) is read this way, and
//   each caller says what becomes of such bytes (refused, replaced by U+FFFD, kept as bytes).
// - Stepping (Next, Previous, Count, Advance): moving through text that is valid, as the
//   widgets do with what the player typed, without ever stopping inside a character. A
//   malformed byte counts as one character, so stepping never loops or runs past the end.
//
//     for (std::size_t at = 0; at < text.size(); at = Utf8::Next(text, at)) ++letters;
//     if (!Utf8::IsValid(body)) return Refusal("the body is not UTF-8");
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine::Utf8 {

// What the .NET reader and the JSON writer put in place of a malformed byte.
inline constexpr char32_t REPLACEMENT = 0xFFFD;

// True for the bytes that continue a character (10xxxxxx).
inline bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The byte offset of the character after the one at `at` (the end at the end): the lead byte
// and the continuation bytes it announces, as far as they are there.
inline std::size_t Next(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF7   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC0 && lead <= 0xDF ? 2
                                                              : 1;
    const std::size_t end = at + length < text.size() ? at + length : text.size();
    ++at;
    while (at < end && IsContinuation(text[at]))
        ++at;
    return at;
}

// The byte offset of the character before byte offset `at` (0 at the start).
inline std::size_t Previous(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    if (at > text.size()) at = text.size();
    --at;
    while (at > 0 && IsContinuation(text[at]))
        --at;
    return at;
}

// The byte offset `characters` characters after `at` (the end when the text ends first).
inline std::size_t Advance(std::string_view text, std::size_t at, int characters) {
    for (; characters > 0 && at < text.size(); --characters)
        at = Next(text, at);
    return at;
}

// The characters of `text`, as the player counts them: "ñú" is two.
inline int Count(std::string_view text) {
    int count = 0;
    for (std::size_t at = 0; at < text.size(); at = Next(text, at))
        ++count;
    return count;
}

// One character read strictly from the byte at `at` (at < size).
struct Character {
    // The code point; for a malformed byte, the byte's own value.
    char32_t codePoint = 0;
    // Bytes used: the whole sequence, or 1 for a malformed byte.
    std::size_t length = 1;
    bool valid = false;
};
Character Decode(std::string_view text, std::size_t at);

// True when the whole text is well-formed UTF-8.
bool IsValid(std::string_view text);

// The code points of well-formed text; nothing when any of it is malformed.
std::optional<std::u32string> CodePoints(std::string_view text);

// Appends `codePoint` to `out` as UTF-8.
void Append(std::string& out, char32_t codePoint);

// The simple upper-case mapping of the scripts the game's players write in: Latin (ASCII,
// Latin-1, Latin Extended-A), Greek and Cyrillic, with no culture rules ("á" becomes "Á",
// never "A"); every other character maps to itself.
// FIXME: other scripts keep their case; a full table would cover them.
char32_t ToUpper(char32_t codePoint);
// `text` with every character upper-cased as above; malformed bytes are copied as they are.
std::string ToUpper(std::string_view text);
// True when `needle` occurs in `text` with both upper-cased as above ("á" matches "Á" and only
// that); a malformed byte matches only the same byte. An empty needle is always found.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle);

}  // namespace engine::Utf8
