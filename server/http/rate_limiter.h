#pragma once
// A per-address request limit: a token bucket for every client address, refilled at RATE
// requests per second up to a burst of BURST. Thread-safe; the I/O threads ask it once a request.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    // RATE 0 turns the limit off (every request is allowed).
    RateLimiter(double ratePerSecond, double burst);

    // True when ADDRESS may send one more request now; takes one token when it may.
    bool Allow(const std::string& address);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    void PruneLocked(std::chrono::steady_clock::time_point now);

    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
