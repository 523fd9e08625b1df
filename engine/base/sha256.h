// engine/base/sha256.h — SHA-256 (FIPS 180-4), ours on every build.
//
// The page has no OpenSSL, and the browser's own digest (crypto.subtle) answers only later,
// while the social network's log-in dialog must open within the touch that asked for it; the
// log-in's code challenge, the server's stored form of a session token and the social
// network's emulation all hash with this one.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine {

using Sha256Digest = std::array<unsigned char, 32>;

// The digest of `text`.
Sha256Digest Sha256(std::string_view text);

// The digest of `text` in lower-case hexadecimal (64 characters).
std::string Sha256Hex(std::string_view text);

}  // namespace engine
