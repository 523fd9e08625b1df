// engine/base/url_coding.h — the codings of addresses: percent-escapes, query strings and form
// bodies, base64url.
//
// One copy for every program: the game builds its request and dialog addresses with
// EscapeUrlPathSegment, the server decodes its path segments with PercentDecode, and the social
// network's client and its emulation read query strings and form bodies with ParseQuery.
//
//     std::string url = base + EscapeUrlPathSegment(id) + "?q=" + EscapeUrlPathSegment(text);
//     Query q = ParseQuery("code=a%20b&state=x");   // QueryValue(q, "code") == "a b"
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Percent-encodes `text` so that it stands as exactly one URL path segment (or one query or
// form value): every byte but the unreserved letters, digits and "-._~" becomes %XX (so "/",
// "?", "#", "&" and blanks cannot change the path or start a query), and the segments "." and
// ".." are encoded whole. UTF-8 text is encoded byte by byte.
std::string EscapeUrlPathSegment(std::string_view text);

// Decodes the %XX escapes of `text` (either case of hexadecimal digits); nothing when an
// escape is cut short or not hexadecimal. A '+' stays a '+' (ParseQuery reads it as a blank).
std::optional<std::string> PercentDecode(std::string_view text);

// The pairs of a query string or a form body ("a=1&b=x%20y", '+' is a blank), in their order;
// a pair whose escapes are malformed is left out, a key without "=" has the value "".
using Query = std::multimap<std::string, std::string>;
Query ParseQuery(std::string_view text);
// The first value of `key` in `query`; "" when it is not there.
std::string QueryValue(const Query& query, const std::string& key);

// base64url without padding (RFC 4648, section 5): the code challenge and random secrets of a
// log-in.
std::string Base64Url(const unsigned char* data, std::size_t size);

}  // namespace engine
