// engine/audio/pcm16.h — sound kept as signed 16-bit samples.
//
// Clips are held as 16-bit samples, not floats: half the memory (the two music loops are about
// 1.4 MB so), and as fine as a speaker plays. Synthesis and mixing work in floats, −1 … 1;
// these convert at either side.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

using Pcm16 = std::int16_t;

// −1 … 1 to a sample (beyond it clamped; 1 itself becomes the largest sample).
inline Pcm16 ToPcm16(float value) {
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32768.0f;
    return static_cast<Pcm16>(std::clamp(std::lround(scaled), -32768L, 32767L));
}

inline std::vector<Pcm16> ToPcm16(const std::vector<float>& values) {
    std::vector<Pcm16> out(values.size());
    std::transform(values.begin(), values.end(), out.begin(), [](float v) { return ToPcm16(v); });
    return out;
}

inline float FromPcm16(Pcm16 sample) {
    return static_cast<float>(sample) * (1.0f / 32768.0f);
}

}  // namespace engine
