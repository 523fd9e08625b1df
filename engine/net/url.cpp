#include "engine/net/url.h"

namespace engine {

std::string EscapeUrlPathSegment(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    // "." and ".." would be taken as "this folder" and "the folder above" and dropped from the
    // path, so they are encoded whole.
    if (text == "." || text == "..") return text == "." ? "%2E" : "%2E%2E";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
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

}  // namespace engine
