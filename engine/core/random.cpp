/*
 * Draws all values from one shared generator with a fixed initial seed, so results depend on the
 * order of calls, and runs without Seed repeat.
 */
#include "engine/core/random.h"

#include <random>

namespace engine {
namespace {
std::mt19937_64& Engine() {
    static std::mt19937_64 engine(0x5eed);
    return engine;
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    Engine().seed(seed);
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 reaches both ends of the closed range.
    const std::uint64_t bits = Engine()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / double((1u << 24) - 1));
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    return min + (max - min) * Value();
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // The distribution includes both bounds, hence max - 1: Range(0, 3) yields 0, 1 or 2.
    std::uniform_int_distribution<int> dist(min, max - 1);
    return dist(Engine());
}

}  // namespace engine
