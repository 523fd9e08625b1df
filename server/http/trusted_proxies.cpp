/*
 * Decides whether an address belongs to a trusted proxy and, from that, which address a request
 * counts as coming from. Parse builds the ranges once, Contains compares one address with them bit
 * by bit, and ClientAddress uses Contains on the peer first and then on the header's hops from
 * right to left. Both sides of a comparison go through ParseAddress, so different spellings of one
 * address end up as the same bytes.
 */
#include "server/http/trusted_proxies.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace server {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

// A lone address becomes a range that covers only itself: prefix 32 for IPv4, 128 for IPv6. Parse
// narrows the prefix afterwards when a suffix follows.
std::optional<TrustedProxies::Range> TrustedProxies::ParseAddress(std::string_view text) {
    // An IPv6 literal may come in brackets ("[::1]").
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    // inet_pton needs a terminated string, which a view into a longer list is not.
    std::string literal(text);
    Range range;
    if (inet_pton(AF_INET, literal.c_str(), range.bytes.data()) == 1) {
        range.prefix = 32;
        return range;
    }
    if (inet_pton(AF_INET6, literal.c_str(), range.bytes.data()) == 1) {
        // An IPv4 address mapped into IPv6 (::ffff:a.b.c.d) is that IPv4 address.
        static const uint8_t MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(range.bytes.data(), MAPPED, 12) == 0) {
            std::memmove(range.bytes.data(), range.bytes.data() + 12, 4);
            std::memset(range.bytes.data() + 4, 0, 12);
            range.prefix = 32;
            return range;
        }
        range.v6 = true;
        range.prefix = 128;
        return range;
    }
    return std::nullopt;
}

engine::Result<TrustedProxies> TrustedProxies::Parse(std::string_view list) {
    TrustedProxies parsed;
    // Blank rest ends the loop, so a trailing comma is accepted, while an empty part before
    // another comma fails as an address.
    while (!Trim(list).empty()) {
        size_t comma = list.find(',');
        std::string_view part = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t slash = part.find('/');
        std::optional<Range> range = ParseAddress(part.substr(0, slash));
        if (range && slash != std::string_view::npos) {
            std::string_view bits = part.substr(slash + 1);
            int prefix = -1;
            auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
            // The digits must fill the whole suffix: "/", "/8x", "/-1" and an IPv4 "/33" are all
            // refused.
            if (ec != std::errc{} || end != bits.data() + bits.size() || prefix < 0 ||
                prefix > range->prefix) {
                range.reset();
            } else {
                range->prefix = prefix;
            }
        }
        if (!range) {
            return engine::Failure("'" + std::string(part) +
                                   "' is not an address or a range (10.0.0.0/8)");
        }
        parsed.ranges_.push_back(*range);
    }
    return parsed;
}

bool TrustedProxies::Contains(std::string_view address) const {
    std::optional<Range> given = ParseAddress(address);
    if (!given) return false;
    for (const Range& range : ranges_) {
        if (range.v6 != given->v6) continue;
        int full = range.prefix / 8;
        int rest = range.prefix % 8;
        if (std::memcmp(range.bytes.data(), given->bytes.data(), static_cast<size_t>(full)) != 0)
            continue;
        // Without this check a /128 would read byte 16, past the end of the array.
        if (rest != 0) {
            auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
            if ((range.bytes[static_cast<size_t>(full)] & mask) !=
                (given->bytes[static_cast<size_t>(full)] & mask))
                continue;
        }
        return true;
    }
    return false;
}

std::string TrustedProxies::ClientAddress(const std::string& peer,
                                          std::string_view forwarded) const {
    // The header counts only when the direct peer is itself trusted.
    if (ranges_.empty() || forwarded.empty() || !Contains(peer)) return peer;
    std::string client = peer;
    // From the right: each hop was added by the one before it; the first hop that is not a
    // trusted proxy is the client as far as anyone trusted can tell.
    while (!forwarded.empty()) {
        size_t comma = forwarded.rfind(',');
        std::string_view hop =
            Trim(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
        forwarded =
            comma == std::string_view::npos ? std::string_view() : forwarded.substr(0, comma);
        if (!ParseAddress(hop)) return client;  // garbage: keep the last address we could trust
        client = std::string(hop);
        if (!Contains(client)) return client;
    }
    // Reached when every hop was a trusted proxy: the left-most one is the answer.
    return client;
}

}  // namespace server
