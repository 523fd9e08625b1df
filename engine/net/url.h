// engine/net/url.h — pieces for composing request URLs.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Percent-encodes `text` so that it stands as exactly one URL path segment: every byte but the
// unreserved letters, digits and "-._~" becomes %XX (so "/", "?", "#" and blanks cannot change
// the path or start a query), and the segments "." and ".." are encoded whole. UTF-8 text is
// encoded byte by byte.
std::string EscapeUrlPathSegment(std::string_view text);

}  // namespace engine
