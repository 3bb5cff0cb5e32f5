#pragma once

#include <charconv>
#include <cstdint>

// The x87 80-bit extended format in integer arithmetic, for the platforms
// whose long double is not that format (arm64's is quad precision,
// WebAssembly's too): the engine's 80-bit formulas must give the same bits
// there as on amd64. The results are those of the x87 with its precision
// control at 64 bits and rounding to nearest, ties to even: overflow to
// infinity, gradual underflow to subnormals rounded once from the exact
// result, signed zeros, and the x87's choice of not-a-number. No status flag
// is raised or read; a caller that needs to know about an invalid operation
// sees the default not-a-number it returns.
//
// Inputs are taken to be canonical, as every result here is: a nonzero
// exponent field comes with the integer bit set, a zero one with it clear.
// The x87's pseudo-denormals, unnormals, pseudo-infinities and pseudo-NaNs
// never arise from arithmetic and are not given its treatment here.
namespace evalcalc::soft {

// The first 10 bytes of an amd64 long double, in the same order, so that
// one can be copied into the other.
struct Extended80 {
    std::uint64_t significand = 0;   // explicit integer bit in bit 63
    std::uint16_t signExponent = 0;  // sign in bit 15, biased exponent (bias 16383) in bits 0..14
};

inline constexpr std::uint16_t kExtendedSignBit = 0x8000;
inline constexpr std::uint16_t kExtendedExponentMask = 0x7FFF;
inline constexpr std::uint64_t kExtendedIntegerBit = 0x8000000000000000u;
// The x87's answer to an invalid operation (its "real indefinite").
inline constexpr Extended80 kDefaultNaN{0xC000000000000000u, 0xFFFF};

Extended80 Add(Extended80 a, Extended80 b);
Extended80 Subtract(Extended80 a, Extended80 b);
Extended80 Multiply(Extended80 a, Extended80 b);
Extended80 Divide(Extended80 a, Extended80 b);
Extended80 Sqrt(Extended80 x);

// Exact, as the x87 loads them; a signalling not-a-number comes back quiet
// with its payload, as a load from memory makes it.
Extended80 FromDouble(double x);
Extended80 FromFloat(float x);
Extended80 FromInt64(std::int64_t x);
Extended80 FromUint64(std::uint64_t x);
inline Extended80 FromUint32(std::uint32_t x) {
    return FromUint64(x);
}

// Rounded once to nearest, ties to even, subnormal results included; beyond
// the largest finite value, infinity. A not-a-number keeps its sign and the
// top of its payload and comes back quiet, as the x87 and SSE store it.
double ToDouble(Extended80 x);
float ToFloat(Extended80 x);

// IEEE comparisons: not-a-number is unordered (all three false), -0 == +0.
bool Less(Extended80 a, Extended80 b);
bool LessEqual(Extended80 a, Extended80 b);
bool Equal(Extended80 a, Extended80 b);

// Sign changes touch only the sign bit, a not-a-number included, as the
// x87's FCHS and FABS do.
constexpr Extended80 Negate(Extended80 x) {
    return {x.significand, static_cast<std::uint16_t>(x.signExponent ^ kExtendedSignBit)};
}
constexpr Extended80 Abs(Extended80 x) {
    return {x.significand, static_cast<std::uint16_t>(x.signExponent & kExtendedExponentMask)};
}

constexpr bool IsNaN(Extended80 x) {
    return (x.signExponent & kExtendedExponentMask) == kExtendedExponentMask &&
           (x.significand & ~kExtendedIntegerBit) != 0;
}
constexpr bool IsInf(Extended80 x) {
    return (x.signExponent & kExtendedExponentMask) == kExtendedExponentMask &&
           (x.significand & ~kExtendedIntegerBit) == 0;
}
constexpr bool IsFinite(Extended80 x) {
    return (x.signExponent & kExtendedExponentMask) != kExtendedExponentMask;
}
constexpr bool IsZero(Extended80 x) {
    return (x.signExponent & kExtendedExponentMask) == 0 && x.significand == 0;
}
constexpr bool SignBit(Extended80 x) {
    return (x.signExponent & kExtendedSignBit) != 0;
}

// What std::to_chars(first, last, long double, chars_format::scientific,
// precision) writes on amd64 for the same value: the exact binary value
// rounded once to precision + 1 significant digits, ties to even, as
// "d.ddde+XX" with at least two exponent digits; "inf", "nan" with their
// sign; a negative precision taken as 6, as printf takes it. On a buffer too
// small, {last, errc::value_too_large}, the buffer's contents unspecified.
std::to_chars_result ToScientificChars(char* first, char* last, Extended80 x, int precision);

}  // namespace evalcalc::soft
