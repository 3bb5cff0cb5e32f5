#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/Extended.h"

namespace evalcalc::testing {

// A test's long double literal as the 80-bit Extended value: the value
// itself on x86, where long double is that format, and its bits or its
// rounding to a 64-bit significand elsewhere. Normal values only.
inline Extended AsExtended(long double value) {
#if EVALCALC_HARDWARE_EXTENDED
    return value;
#elif defined(__x86_64__) || defined(__i386__)
    soft::Extended80 bits;
    std::memcpy(&bits.significand, &value, sizeof bits.significand);
    std::memcpy(&bits.signExponent, reinterpret_cast<const char*>(&value) + 8,
                sizeof bits.signExponent);
    return Extended(bits);
#else
    if (!std::isfinite(value) || value == 0) {
        return Extended(static_cast<double>(value));
    }
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &exponent);
    long double scaled = std::rint(std::ldexp(fraction, 64));
    if (scaled >= std::ldexp(1.0L, 64)) {
        scaled /= 2;
        ++exponent;
    }
    soft::Extended80 bits;
    bits.significand = static_cast<std::uint64_t>(scaled);
    bits.signExponent =
        static_cast<std::uint16_t>((exponent - 1 + 16383) | (value < 0 ? 0x8000 : 0));
    return Extended(bits);
#endif
}

// The 80-bit value of the given sign-and-exponent field and significand.
inline Extended X87Bits(std::uint16_t signExponent, std::uint64_t significand) {
#if EVALCALC_HARDWARE_EXTENDED
    long double value = 0;
    std::memcpy(&value, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &signExponent, sizeof signExponent);
    return value;
#else
    return Extended(soft::Extended80{significand, signExponent});
#endif
}

}  // namespace evalcalc::testing
