#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Tests and counts on eight characters at once, read as one little- or
// big-endian word (the byte order does not matter to a test made on every
// byte alike). At -O2 the compiler does not vectorise a loop of single bytes.
namespace evalcalc::bytewords {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The eight characters at text as one word, and back.
inline std::uint64_t LoadWord(const char* text) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    return word;
}
inline void StoreWord(char* out, std::uint64_t word) {
    std::memcpy(out, &word, sizeof word);
}

// Whether every byte of word is ASCII (below 0x80).
constexpr bool AllAscii(std::uint64_t word) {
    return (word & kHighBits) == 0;
}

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

// Whether any of the eight bytes of word is byte.
constexpr bool HasByte(std::uint64_t word, unsigned char byte) {
    return HasByteBelow(word ^ (kOnes * byte), 1);
}

// 0x80 in each byte of word that is zero, 0 in the others: the sums stay
// within their bytes, so the answer is exact for every byte (HasByteBelow's
// borrows may mark a 0x01 above a zero byte).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    constexpr std::uint64_t kLow = ~kHighBits;
    return ~(((word & kLow) + kLow) | word | kLow);
}

// The sum of the eight bytes of word, when it is below 256.
constexpr std::size_t SumOfBytes(std::uint64_t word) {
    return static_cast<std::size_t>((word * kOnes) >> 56);
}

// How many of the eight bytes of word are byte.
constexpr std::size_t CountByte(std::uint64_t word, unsigned char byte) {
    return SumOfBytes(ZeroBytes(word ^ (kOnes * byte)) >> 7);
}

// A count of set bits by the word-parallel sum: without a population-count
// instruction in the target's baseline, std::popcount becomes a call into
// the compiler's run-time library.
constexpr std::size_t CountSetBits(std::uint64_t bits) {
    bits = bits - ((bits >> 1) & 0x5555555555555555u);
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return SumOfBytes(bits);
}

}  // namespace evalcalc::bytewords
