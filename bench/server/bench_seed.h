#pragma once
// Builds a benchmark database: PLAYERS players with medals spread over 0…5000 and CLANS clans of
// ten members each (the first member owns the clan; players beyond CLANS × 10 are in no clan),
// and sessions for the first players.
// Everything is inserted in one transaction, so a million players take seconds.

#include <cstdint>
#include <string>

#include "engine/base/result.h"

namespace server_bench {

// The database must be new (no schema yet). The first SESSIONS players get a live session each
// (30 days left, 90 to its end), whose token is BenchSessionToken(id).
engine::Result<void> SeedDatabase(const std::string& url, int64_t players, int64_t clans,
                                  int64_t sessions = 0);

// The session token of player ID in a seeded database: "bench-ID".
inline std::string BenchSessionToken(int64_t id) {
    return "bench-" + std::to_string(id);
}

// The id of a player in no clan (for score reports that touch one row).
inline int64_t ClanlessPlayer(int64_t clans, int64_t index) {
    return clans * 10 + 1 + index;
}

}  // namespace server_bench
