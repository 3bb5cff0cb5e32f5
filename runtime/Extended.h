#pragma once

// The 80-bit extended arithmetic of the x87 floating-point unit, which both
// builds' formulas compute in. On amd64 it is the hardware's own long
// double; elsewhere long double is another format (128 bits on arm64 and in
// WebAssembly, 64 on 32-bit arm), so a software implementation of the same
// format stands in, rounding every operation as the unit does. So it does on
// a 32-bit x86 that computes its doubles on the x87 (FLT_EVAL_METHOD 2):
// there the unit rounds to 53 bits, for the doubles' sake (docs/platforms.md,
// "x87"), and its long double would be rounded so too. Code that computes in
// 80 bits uses Extended and the functions below, never long double.
//
// The maths functions, 80- and 64-bit, are the system's libm or the
// software ones of extended/SoftMaths.h, as EVALCALC_SOFTWARE_MATHS says
// (CMake's EVALCALC_MATHS); the software 80-bit arithmetic takes the
// software ones always, as no libm knows its type.

#include <charconv>
#include <cmath>
#include <cstring>

#include "extended/Bits.h"

#if (defined(__x86_64__) || defined(__i386__)) && __FLT_EVAL_METHOD__ == 0 && \
    !defined(EVALCALC_SOFT_EXTENDED)
#define EVALCALC_HARDWARE_EXTENDED 1
#else
#define EVALCALC_HARDWARE_EXTENDED 0
#endif

#if !EVALCALC_HARDWARE_EXTENDED && !defined(EVALCALC_SOFTWARE_MATHS)
#error "the software 80-bit arithmetic needs the software maths functions (EVALCALC_MATHS=software)"
#endif

#if !EVALCALC_HARDWARE_EXTENDED
#include "extended/SoftExtendedNumber.h"
#elif defined(EVALCALC_SOFTWARE_MATHS)
#include "extended/SoftMaths.h"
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
#if defined(EVALCALC_SOFTWARE_MATHS)
// The software functions take the unit's own layout: the significand's 64
// bits, then the sign and exponent.
inline soft::Extended80 ToSoft(Extended x) {
    soft::Extended80 bits;
    std::memcpy(&bits.significand, &x, sizeof bits.significand);
    std::memcpy(&bits.signExponent, reinterpret_cast<const char*>(&x) + sizeof bits.significand,
                sizeof bits.signExponent);
    return bits;
}
inline Extended FromSoft(soft::Extended80 bits) {
    Extended x = 0;
    std::memcpy(&x, &bits.significand, sizeof bits.significand);
    std::memcpy(reinterpret_cast<char*>(&x) + sizeof bits.significand, &bits.signExponent,
                sizeof bits.signExponent);
    return x;
}
inline Extended Log(Extended x) {
    return FromSoft(soft::LogExtended(ToSoft(x)));
}
inline Extended Exp(Extended x) {
    return FromSoft(soft::ExpExtended(ToSoft(x)));
}
inline Extended Atan(Extended x) {
    return FromSoft(soft::AtanExtended(ToSoft(x)));
}
inline Extended Sin(Extended x) {
    return FromSoft(soft::SinExtended(ToSoft(x)));
}
inline Extended Cos(Extended x) {
    return FromSoft(soft::CosExtended(ToSoft(x)));
}
inline Extended Tan(Extended x) {
    return FromSoft(soft::TanExtended(ToSoft(x)));
}
#else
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
#endif
// The exact value's digits, correctly rounded to precision digits after the
// first, in the form "d.ddde+x".
inline std::to_chars_result ToScientificChars(char* first, char* last, Extended x, int precision) {
    return std::to_chars(first, last, x, std::chars_format::scientific, precision);
}
}  // namespace extended

#endif

// The 64-bit maths functions, which the first build's formulas and both
// builds' powers call.
namespace double_maths {
// IEEE square roots are correctly rounded on every platform. A
// not-a-number is handed on by its bits, quieted, as amd64 answers it: a
// processor of legacy NaNs (mips64el) takes the engine's quiet one for
// signalling and answers with its own.
inline double Sqrt(double x) {
    return std::isnan(x) ? bits::Quieted(x) : std::sqrt(x);
}
#if defined(EVALCALC_SOFTWARE_MATHS)
inline double Log(double x) {
    return soft::LogDouble(x);
}
inline double Exp(double x) {
    return soft::ExpDouble(x);
}
inline double Atan(double x) {
    return soft::AtanDouble(x);
}
inline double Sin(double x) {
    return soft::SinDouble(x);
}
inline double Cos(double x) {
    return soft::CosDouble(x);
}
inline double Tan(double x) {
    return soft::TanDouble(x);
}
inline double Pow(double x, double y) {
    return soft::PowDouble(x, y);
}
#else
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
#endif
}  // namespace double_maths

}  // namespace evalcalc
