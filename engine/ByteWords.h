#pragma once

#include <cstdint>

// Tests on eight characters at once, read as one little- or big-endian word
// (the byte order does not matter to a test made on every byte alike).
namespace evalcalc::bytewords {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Whether any of the eight bytes of word is below limit (at most 128); a
// borrow only ever starts at such a byte, so the answer is exact.
constexpr bool HasByteBelow(std::uint64_t word, unsigned char limit) {
    return ((word - kOnes * limit) & ~word & kHighBits) != 0;
}

// 0x80 in each byte of word that lies in [low, high], 0 in the others; every
// byte of word must be ASCII (below 0x80), so that no sum carries into the
// next byte.
constexpr std::uint64_t BytesBetween(std::uint64_t word, unsigned char low, unsigned char high) {
    const std::uint64_t atLeastLow = (word + kOnes * (0x80u - low)) & kHighBits;
    const std::uint64_t aboveHigh = (word + kOnes * (0x7Fu - high)) & kHighBits;
    return atLeastLow & ~aboveHigh;
}

}  // namespace evalcalc::bytewords
