/*
 * Wraps the integer-arithmetic 80-bit routines in a value type. An operator, or a function of the
 * nested namespace, takes the raw bits out of its operands, hands them to one soft:: routine and
 * wraps a raw result again. No state is shared and nothing is rounded here, so rounding and
 * special values are settled by the routine called.
 */
#pragma once

// The 80-bit Extended type where the hardware has no such format: a value
// of the software implementation with the operators of a number, and the
// maths functions computed in integer arithmetic (extended/SoftMaths.h), so
// that every platform answers as the x87 does.

#include <charconv>
#include <cmath>

#include "extended/SoftExtended.h"
#include "extended/SoftMaths.h"

namespace evalcalc {

class Extended {
  public:
    Extended() = default;
    // Implicit, so that x * 2 and 0.5 + x compile. The double is taken exactly: 0.1 arrives with
    // the double's 53-bit rounding, not as the nearest 80-bit value.
    Extended(int value) : bits(soft::FromInt64(value)) {}
    Extended(double value) : bits(soft::FromDouble(value)) {}
    // Stored unchecked: the soft:: routines expect a canonical encoding.
    explicit Extended(soft::Extended80 value) : bits(value) {}

    soft::Extended80 Bits() const { return bits; }

    friend Extended operator+(Extended a, Extended b) {
        return Extended(soft::Add(a.bits, b.bits));
    }
    friend Extended operator-(Extended a, Extended b) {
        return Extended(soft::Subtract(a.bits, b.bits));
    }
    friend Extended operator*(Extended a, Extended b) {
        return Extended(soft::Multiply(a.bits, b.bits));
    }
    friend Extended operator/(Extended a, Extended b) {
        return Extended(soft::Divide(a.bits, b.bits));
    }
    // Flips the sign bit, so +0 becomes -0, where 0 - x would give +0.
    friend Extended operator-(Extended a) { return Extended(soft::Negate(a.bits)); }
    friend bool operator==(Extended a, Extended b) { return soft::Equal(a.bits, b.bits); }
    friend bool operator<(Extended a, Extended b) { return soft::Less(a.bits, b.bits); }
    friend bool operator<=(Extended a, Extended b) { return soft::LessEqual(a.bits, b.bits); }
    // Swaps the operands instead of negating <=, which would make a comparison with a not-a-number
    // true.
    friend bool operator>(Extended a, Extended b) { return soft::Less(b.bits, a.bits); }
    friend bool operator>=(Extended a, Extended b) { return soft::LessEqual(b.bits, a.bits); }

  private:
    soft::Extended80 bits;
};

namespace extended {
inline bool IsNaN(Extended x) {
    return soft::IsNaN(x.Bits());
}
inline bool IsInfinite(Extended x) {
    return soft::IsInf(x.Bits());
}
inline bool IsFinite(Extended x) {
    return soft::IsFinite(x.Bits());
}
inline Extended Abs(Extended x) {
    return Extended(soft::Abs(x.Bits()));
}
inline double ToDouble(Extended x) {
    return soft::ToDouble(x.Bits());
}
inline float ToFloat(Extended x) {
    return soft::ToFloat(x.Bits());
}
inline Extended Sqrt(Extended x) {
    return Extended(soft::Sqrt(x.Bits()));
}
inline Extended Log(Extended x) {
    return Extended(soft::LogExtended(x.Bits()));
}
inline Extended Exp(Extended x) {
    return Extended(soft::ExpExtended(x.Bits()));
}
inline Extended Atan(Extended x) {
    return Extended(soft::AtanExtended(x.Bits()));
}
inline Extended Sin(Extended x) {
    return Extended(soft::SinExtended(x.Bits()));
}
inline Extended Cos(Extended x) {
    return Extended(soft::CosExtended(x.Bits()));
}
inline Extended Tan(Extended x) {
    return Extended(soft::TanExtended(x.Bits()));
}
// Writes no terminating null; the text ends at the returned pointer. With precision 2, 1.5 becomes
// "1.50e+00", which needs 8 characters.
inline std::to_chars_result ToScientificChars(char* first, char* last, Extended x, int precision) {
    return soft::ToScientificChars(first, last, x.Bits(), precision);
}
}  // namespace extended

}  // namespace evalcalc
