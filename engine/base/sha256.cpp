/*
 * Hashes a text held wholly in memory: the text is copied, padded to whole 64-byte blocks, and
 * each block is mixed into eight 32-bit words that finally become the 32 digest bytes. Sha256Hex
 * calls Sha256 and spells its result out. Nothing is kept between calls, and the sums rely on
 * std::uint32_t wrapping modulo 2^32.
 */
#include "engine/base/sha256.h"

#include <algorithm>
#include <cstdint>

namespace engine {

Sha256Digest Sha256(std::string_view text) {
    static constexpr std::uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string data(text);
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
    data += static_cast<char>(0x80);
    // Zeros leave exactly 8 bytes for the length. "abc" plus the 0x80 byte is 4 bytes, so 52 zeros
    // follow; a 56-byte text is already past the mark and runs on to 120, taking a second block.
    while (data.size() % 64 != 56)
        data += '\0';
    // Highest byte first, and counted before the padding: "abc" writes seven zero bytes, then 0x18
    // (24 bits).
    for (int i = 7; i >= 0; --i)
        data += static_cast<char>((bits >> (i * 8)) & 0xff);
    // `n` must stay within 1 to 31, since a shift by 32 is undefined.
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t block = 0; block < data.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            // Read as unsigned, because a signed char of 0x80 or more would spread its sign bit
            // over the other bytes of the word.
            const auto* b = reinterpret_cast<const unsigned char*>(data.data() + block + i * 4);
            w[i] = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                   (std::uint32_t{b[2]} << 8) | b[3];
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t v[8];
        std::copy(h, h + 8, v);
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + K[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            // Moves v[0..6] up one place, last first because the ranges overlap. The sums above
            // need the old order, so they come before it; afterwards v[4] holds the former v[3].
            std::copy_backward(v, v + 7, v + 8);
            v[4] += t1;
            v[0] = t1 + s0 + maj;
        }
        for (int i = 0; i < 8; ++i)
            h[i] += v[i];
    }
    Sha256Digest digest{};
    // Highest byte of each word first: i = 5 takes h[1] >> 16, its second byte.
    for (int i = 0; i < 32; ++i)
        digest[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string Sha256Hex(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    const Sha256Digest digest = Sha256(text);
    std::string out;
    out.reserve(2 * digest.size());
    for (unsigned char c : digest) {
        out += HEX[c >> 4];
        out += HEX[c & 15];
    }
    return out;
}

}  // namespace engine
