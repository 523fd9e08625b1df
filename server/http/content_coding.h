#pragma once
// Content codings of the HTTP layer: whether a client takes gzip, and large replies sent gzipped
// to those that do (a list of players is a tenth or less of its size gzipped).
//
// Replies that handlers make on the workers are gzipped there by the server (GzipForClient); a
// reply shared by many requests (a cached ranking, a page's file) is gzipped once by whoever
// keeps it, and carries its Content-Encoding, which the server then leaves as it is.

#include <optional>
#include <string>
#include <string_view>

#include "server/http/router.h"

namespace server {

// Replies at least this big (bytes of body) are worth gzipping; a smaller one fits a packet or
// two either way.
inline constexpr size_t GZIP_MIN_BYTES = 1024;

// True when an Accept-Encoding list takes gzip (a q of 0 refuses it; "*" takes it).
bool AcceptsGzip(std::string_view acceptEncoding);

// TEXT gzipped (RFC 1952) at zlib's default level; empty when zlib fails.
std::optional<std::string> Gzip(std::string_view text);

// Whether RESPONSE is worth gzipping: a 200 with a textual type (JSON, text) of at least
// GZIP_MIN_BYTES that has no Content-Encoding yet.
bool Compressible(const HttpResponse& response);

// RESPONSE gzipped with its Content-Encoding and Vary fields when it is Compressible, else as it
// was (with Vary: Accept-Encoding when it would have been gzipped for another client).
HttpResponse GzipForClient(HttpResponse response, bool clientTakesGzip);

}  // namespace server
