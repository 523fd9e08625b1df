#pragma once
// Builds a benchmark database: PLAYERS players with medals spread over 0…5000 and CLANS clans of
// ten members each (the first member owns the clan; players beyond CLANS × 10 are in no clan).
// Everything is inserted in one transaction, so a million players take seconds.

#include <cstdint>
#include <string>

#include "engine/base/result.h"

namespace server_bench {

// The database must be new (no schema yet).
engine::Result<void> SeedDatabase(const std::string& url, int64_t players, int64_t clans);

// The id of a player in no clan (for score reports that touch one row).
inline int64_t ClanlessPlayer(int64_t clans, int64_t index) {
    return clans * 10 + 1 + index;
}

}  // namespace server_bench
