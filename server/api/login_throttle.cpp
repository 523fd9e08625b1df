/*
 * Decides whether a log-in may be tried now, from token buckets and a decaying failure count held
 * in memory. The caller asks Allows first, then reports the outcome through Failed or Succeeded,
 * which feed the later answers of Allows. One mutex guards the tables they share.
 */
#include "server/api/login_throttle.h"

#include <algorithm>

namespace server {

namespace {

// Past this many entries in one table the ones that no longer hold anyone back go; a table
// still four times as big is emptied (a flood of made-up names must not grow it without bound).
constexpr size_t PRUNE_AT = 10000;
constexpr auto KNOWN_FOR = std::chrono::hours(24 * 30);
constexpr double LONGEST_DELAY_S = 300;

// The separator keeps pairs apart: without it "ab" with "c" and "a" with "bc" would share one
// entry.
std::string Key(const std::string& name, const std::string& address) {
    return name + '\n' + address;
}

}  // namespace

LoginThrottle::LoginThrottle(LoginLimits limits) : limits_(limits) {}

// Adds the tokens earned since the last call, capped at the size, so idle time never saves up more
// than one full bucket.
double LoginThrottle::Refill(Bucket& bucket, double perSecond, double size, Clock::time_point now) {
    const double elapsed = std::chrono::duration<double>(now - bucket.last).count();
    bucket.tokens = std::min(size, bucket.tokens + elapsed * perSecond);
    bucket.last = now;
    return bucket.tokens;
}

bool LoginThrottle::Allows(const std::string& name, const std::string& address) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    PruneLocked(now);
    if (limits_.addressPerMinute > 0) {
        const double size = limits_.addressPerMinute;
        // A new address starts with a full bucket. At 60 a minute it may send 60 log-ins at once,
        // then one each second.
        auto [it, added] = addresses_.try_emplace(address, Bucket{size, now});
        if (Refill(it->second, size / 60, size, now) < 1) return false;
        // Spent before the name checks, so a log-in they turn down still uses up the address's
        // budget.
        it->second.tokens -= 1;
    }
    const std::string key = Key(name, address);
    if (limits_.failedPerNameAndAddress > 0) {
        const double size = limits_.failedPerNameAndAddress;
        // Only looks the pair up: no entry means no failure on record, and Failed is what takes
        // tokens.
        if (auto it = nameAddresses_.find(key);
            it != nameAddresses_.end() && Refill(it->second, size / 60, size, now) < 1) {
            return false;
        }
    }
    if (limits_.failedPerName > 0) {
        auto state = names_.find(name);
        auto known = knownAddresses_.find(key);
        const bool own = known != knownAddresses_.end() && now - known->second < KNOWN_FOR;
        if (state != names_.end() && !own && now < state->second.closedUntil) return false;
    }
    return true;
}

void LoginThrottle::Failed(const std::string& name, const std::string& address) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    if (limits_.failedPerNameAndAddress > 0) {
        const double size = limits_.failedPerNameAndAddress;
        auto [it, added] = nameAddresses_.try_emplace(Key(name, address), Bucket{size, now});
        Refill(it->second, size / 60, size, now);
        // Log-ins that passed Allows together can fail together, so the count is held at zero.
        it->second.tokens = std::max(0.0, it->second.tokens - 1);
    }
    if (limits_.failedPerName > 0) {
        NameState& state = names_[name];
        const double elapsed = std::chrono::duration<double>(now - state.last).count();
        // With a limit of 100 one failure fades every 36 seconds. A new entry's clock value does
        // not matter, as its zero count stays zero.
        state.failures = std::max(0.0, state.failures - elapsed * limits_.failedPerName / 3600.0);
        state.failures += 1;
        state.last = now;
        if (state.failures > limits_.failedPerName) {
            // With a limit of 100 and quick failures, the 101st closes the name for 2 seconds, the
            // 102nd for 4, and the ninth past the limit reaches the 300-second cap instead of 512.
            // The bound of 20 keeps the shift within an int.
            state.steps = std::min(state.steps + 1, 20);
            const double delay = std::min(LONGEST_DELAY_S, static_cast<double>(1 << state.steps));
            state.closedUntil = now + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(delay));
        } else {
            state.steps = 0;
        }
    }
}

void LoginThrottle::Succeeded(const std::string& name, const std::string& address) {
    if (limits_.failedPerName <= 0) return;
    std::lock_guard lock(mutex_);
    // A repeated success renews the 30 days.
    knownAddresses_[Key(name, address)] = Clock::now();
}

// The caller must already hold the mutex. An entry is dropped when a fresh one would behave the
// same: a bucket that would be full by now, or a name that is open again with its failures faded
// to zero.
void LoginThrottle::PruneLocked(Clock::time_point now) {
    auto bound = [](auto& table, auto done) {
        if (table.size() <= PRUNE_AT) return;
        std::erase_if(table, done);
        if (table.size() > 4 * PRUNE_AT) table.clear();
    };
    const double addressSize = limits_.addressPerMinute;
    bound(addresses_, [&](const auto& entry) {
        const double elapsed = std::chrono::duration<double>(now - entry.second.last).count();
        return entry.second.tokens + elapsed * addressSize / 60 >= addressSize;
    });
    const double nameSize = limits_.failedPerNameAndAddress;
    bound(nameAddresses_, [&](const auto& entry) {
        const double elapsed = std::chrono::duration<double>(now - entry.second.last).count();
        return entry.second.tokens + elapsed * nameSize / 60 >= nameSize;
    });
    bound(names_, [&](const auto& entry) {
        const double elapsed = std::chrono::duration<double>(now - entry.second.last).count();
        return now >= entry.second.closedUntil &&
               entry.second.failures - elapsed * limits_.failedPerName / 3600.0 <= 0;
    });
    bound(knownAddresses_, [&](const auto& entry) { return now - entry.second >= KNOWN_FOR; });
}

}  // namespace server
