/*
 * Turns raw bytes into the text forms that addresses carry, and back. ParseQuery cuts its input
 * into pairs and passes each key and value through PercentDecode, which reads digits with
 * HexValue; the two encoders stand alone. All of it works byte by byte and keeps no state.
 */
#include "engine/base/url_coding.h"

#include <algorithm>

namespace engine {
namespace {

// The -1 for a non-digit lets PercentDecode test both digits before combining them.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string EscapeUrlPathSegment(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    // "." and ".." would be taken as "this folder" and "the folder above" and dropped from the
    // path, so they are encoded whole.
    if (text == "." || text == "..") return text == "." ? "%2E" : "%2E%2E";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that byte >> 4 stays within the 16 digits: 0xC3 gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            escaped.push_back(c);
        } else {
            escaped.push_back('%');
            escaped.push_back(HEX[byte >> 4]);
            escaped.push_back(HEX[byte & 0x0F]);
        }
    }
    return escaped;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" fails here, while "%41" passes and gives 4 *
        // 16 + 1 = 65, "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

Query ParseQuery(std::string_view text) {
    Query out;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // Only the first "=" divides the pair, so "a=b=c" has the value "b=c".
        std::string key(pair.substr(0, eq));
        std::string value(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        // Blanks are restored before the escapes are decoded, so that an escaped plus survives:
        // "a+b%2Bc" becomes "a b+c".
        std::replace(key.begin(), key.end(), '+', ' ');
        std::replace(value.begin(), value.end(), '+', ' ');
        std::optional<std::string> k = PercentDecode(key);
        std::optional<std::string> v = PercentDecode(value);
        if (k && v) out.emplace(std::move(*k), std::move(*v));
    }
    return out;
}

std::string QueryValue(const Query& query, const std::string& key) {
    auto it = query.find(key);
    // A missing key and a key with an empty value look the same to the caller.
    return it == query.end() ? std::string() : it->second;
}

std::string Base64Url(const unsigned char* data, std::size_t size) {
    static constexpr char B64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact length, rounded up: 1 byte gives 2 characters, 2 give 3 and 3 give 4.
    out.reserve((size * 4 + 2) / 3);
    unsigned value = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Used bits are never cleared; they drift off the top, and the mask with 63 hides them. At
        // most 4 unread bits wait here, so 12 are needed at once.
        value = (value << 8) | data[i];
        bits += 8;
        while (bits >= 6) {
            out += B64[(value >> (bits - 6)) & 63];
            bits -= 6;
        }
    }
    // The 2 or 4 bits left over are filled with zeros on the right: the single byte 0xFF gives
    // "_", then 3 << 4 = 48, "w".
    if (bits > 0) out += B64[(value << (6 - bits)) & 63];
    return out;
}

}  // namespace engine
