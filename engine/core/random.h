// engine/core/random.h — the one seeded random source of the game.
//
// `Seed` makes a run repeatable (`--seed N`, tests). The float range is closed [min, max], the
// integer range half-open [min, max), as the game's shuffles and spawn positions expect.
#pragma once

#include <cstdint>

namespace engine::Random {
void Seed(std::uint64_t seed);
// A float in [min, max]; min when max <= min.
float Range(float min, float max);
// An integer in [min, max); min when max <= min.
int Range(int min, int max);
// A float in [0, 1].
float Value();
}  // namespace engine::Random
