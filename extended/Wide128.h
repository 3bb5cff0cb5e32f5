#pragma once

#include <cstdint>

#if !defined(__SIZEOF_INT128__)
#error "the software arithmetic needs the compiler's unsigned __int128"
#endif

namespace evalcalc::soft {

__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 I128;

// The whole 128-bit product of two 64-bit numbers from four 32-bit ones.
inline U128 FullProductByHalves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    const std::uint64_t low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
    const std::uint64_t high = aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return (U128{high} << 64) | low;
}

// The whole 128-bit product of two 64-bit numbers. Where the processor has
// no such multiplication (WebAssembly), the compiler calls a routine that
// multiplies two full 128-bit numbers; the four 32-bit products inline cost
// a fraction of that.
inline U128 FullProduct(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
    return FullProductByHalves(a, b);
#else
    return U128{a} * b;
#endif
}

}  // namespace evalcalc::soft
