#include "server/http/rate_limiter.h"

#include <algorithm>

namespace server {

namespace {
// Past this many addresses the full buckets are dropped, so a scan of many addresses cannot
// grow the table without bound.
constexpr size_t PRUNE_AT = 10000;
}  // namespace

RateLimiter::RateLimiter(double ratePerSecond, double burst)
    : rate_(ratePerSecond), burst_(std::max(burst, 1.0)) {}

bool RateLimiter::Allow(const std::string& address) {
    if (rate_ <= 0) return true;
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    auto [it, inserted] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!inserted) {
        double elapsed = std::chrono::duration<double>(now - bucket.last).count();
        bucket.tokens = std::min(burst_, bucket.tokens + elapsed * rate_);
        bucket.last = now;
    }
    bool allowed = bucket.tokens >= 1.0;
    if (allowed) bucket.tokens -= 1.0;
    if (buckets_.size() > PRUNE_AT) PruneLocked(now);
    return allowed;
}

void RateLimiter::PruneLocked(std::chrono::steady_clock::time_point now) {
    std::erase_if(buckets_, [&](const auto& entry) {
        double elapsed = std::chrono::duration<double>(now - entry.second.last).count();
        return entry.second.tokens + elapsed * rate_ >= burst_;
    });
}

}  // namespace server
