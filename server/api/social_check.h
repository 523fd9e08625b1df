#pragma once
// The social network's own word on an access token: which person it belongs to. A lookup by
// Facebook id gives a session only when the network vouches that the token the request brings
// is that person's; the token is sent only to the network and never kept or logged.

#include <chrono>
#include <string>

namespace server {

// The id the Graph endpoint at GRAPH_URL (ending with a slash) gives for TOKEN ("me?fields=id");
// empty when it gives none: an invalid, forged or revoked token, another reply, or no reply
// within TIMEOUT. Blocks the calling thread; safe from several threads at once.
std::string CheckedSocialId(const std::string& graphUrl, const std::string& token,
                            std::chrono::milliseconds timeout);

}  // namespace server
