#pragma once
// The social network's own word on an access token: which person it belongs to, and that it was
// issued to this game's app. A lookup by Facebook id gives a session only when the network
// vouches that the token the request brings is that person's; the token is sent only to the
// network (in the Authorization header of "me?fields=id", and as the input of the app's
// "debug_token" call) and never kept or logged.
//
// Recent answers are kept for a while (by the token's hash, never the token), so a player's
// repeated lookups do not each wait for the network; a grant revoked meanwhile is seen once its
// answer ages out.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

struct SocialCheckSettings {
    // The Graph endpoint, ending with a slash.
    std::string graphUrl = "https://graph.facebook.com/";
    // This game's app on the network, and the app's own access token ("APP_ID|APP_SECRET") for
    // its debug_token call. Without an app token no access token is vouched for.
    std::string appId = "1500000000000001";
    std::string appToken;
    // The longest both calls together may take.
    std::chrono::milliseconds timeout{3000};
    // How long an answer that vouched for a token is reused; 0 = never.
    std::chrono::seconds cacheFor{60};
};

class SocialCheck {
public:
    explicit SocialCheck(SocialCheckSettings settings);

    // The Facebook id the network vouches TOKEN is of, for this game's app; empty when it does
    // not: an invalid, forged, revoked or other app's token, another reply, no app token set, or
    // no answer within the time-out. Blocks the calling thread; safe from several at once.
    std::string VouchedId(const std::string& token);

    const SocialCheckSettings& Settings() const { return settings_; }

private:
    std::string AskNetwork(const std::string& token) const;

    SocialCheckSettings settings_;
    struct Answer {
        std::string facebookId;
        std::chrono::steady_clock::time_point until;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Answer> cache_;  // by the token's SHA-256
};

}  // namespace server
