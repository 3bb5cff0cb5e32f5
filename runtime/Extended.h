#pragma once

// The 80-bit extended arithmetic of the x87 floating-point unit, which both
// builds' formulas compute in. On x86 it is the hardware's own long double;
// elsewhere long double is another format (128 bits on arm64 and in
// WebAssembly), so a software implementation of the same format stands in,
// rounding every operation as the unit does. Code that computes in 80 bits
// uses Extended and the functions below, never long double.

#include <charconv>
#include <cmath>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(EVALCALC_SOFT_EXTENDED)
#define EVALCALC_HARDWARE_EXTENDED 1
#else
#define EVALCALC_HARDWARE_EXTENDED 0
#endif

#if !EVALCALC_HARDWARE_EXTENDED
#include "extended/SoftExtendedNumber.h"
#endif

namespace evalcalc {

#if EVALCALC_HARDWARE_EXTENDED

using Extended = long double;

namespace extended {
inline bool IsNaN(Extended x) {
    return std::isnan(x);
}
inline bool IsInfinite(Extended x) {
    return std::isinf(x);
}
inline bool IsFinite(Extended x) {
    return std::isfinite(x);
}
inline Extended Abs(Extended x) {
    return std::fabs(x);
}
// Rounded once, to nearest: an 80-bit value beyond the target's range
// becomes an infinity.
inline double ToDouble(Extended x) {
    return static_cast<double>(x);
}
inline float ToFloat(Extended x) {
    return static_cast<float>(x);
}
inline Extended Sqrt(Extended x) {
    return std::sqrt(x);
}
inline Extended Log(Extended x) {
    return std::log(x);
}
inline Extended Exp(Extended x) {
    return std::exp(x);
}
inline Extended Atan(Extended x) {
    return std::atan(x);
}
inline Extended Sin(Extended x) {
    return std::sin(x);
}
inline Extended Cos(Extended x) {
    return std::cos(x);
}
inline Extended Tan(Extended x) {
    return std::tan(x);
}
// The exact value's digits, correctly rounded to precision digits after the
// first, in the form "d.ddde+x".
inline std::to_chars_result ToScientificChars(char* first, char* last, Extended x, int precision) {
    return std::to_chars(first, last, x, std::chars_format::scientific, precision);
}
}  // namespace extended

// The platform's 64-bit maths functions, which the first build's formulas
// and both builds' powers call.
namespace double_maths {
inline double Sqrt(double x) {
    return std::sqrt(x);
}
inline double Log(double x) {
    return std::log(x);
}
inline double Exp(double x) {
    return std::exp(x);
}
inline double Atan(double x) {
    return std::atan(x);
}
inline double Sin(double x) {
    return std::sin(x);
}
inline double Cos(double x) {
    return std::cos(x);
}
inline double Tan(double x) {
    return std::tan(x);
}
inline double Pow(double x, double y) {
    return std::pow(x, y);
}
}  // namespace double_maths

#endif

}  // namespace evalcalc
