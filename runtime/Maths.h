#pragma once

#include "runtime/Build.h"
#include "runtime/Faults.h"

namespace evalcalc {

// base raised to exponent, as a 64-bit result. The first build refuses
// 0^0, 0^negative and a negative base with a fractional exponent ("pow:
// DOMAIN error", then 1, +infinity or not-a-number) and an out-of-range
// result ("pow: OVERFLOW error", then +infinity) through the runtime-error
// reporter; the second build faults in those cases (0^0 is 1 there).
double Power(double base, double exponent, Build build);

// The platform's maths functions as a built-in formula of one build sees
// them. Values are 80-bit, like every intermediate of a formula; call them
// only inside EvaluateFormula.
//
// Second build: the 80-bit functions themselves. A root or logarithm of a
// negative number, a logarithm of zero, and a sine, cosine or tangent of
// magnitude 2^53 or more (which the floating-point unit refuses) raise the
// flags that EvaluateFormula turns into a fault.
//
// First build: the argument is rounded to 64 bits (a finite argument beyond
// that range is an overflow fault) and the result is a 64-bit value. Sqrt,
// Log and Exp check their own argument: the square root or logarithm of a
// negative number reports "sqrt: DOMAIN error" or "log: DOMAIN error" and
// gives not-a-number, the logarithm of either zero reports "log: SING
// error" and gives -infinity, an exponential beyond the 64-bit range reports
// "exp: OVERFLOW error" and gives +infinity, and one below the smallest
// normal number gives 0 without a report. Sin, Cos and Tan of magnitude 2^53
// or more give not-a-number without a report. A not-a-number argument gives
// not-a-number in every function, without a report. These functions leave
// the status flags as they found them, so a case they handle is not taken
// for a fault; a fault that an earlier step of the formula raised is thrown
// before the function runs, as the floating-point unit would have stopped
// there, so no report ever follows a fault.
class FormulaMaths {
  public:
    explicit FormulaMaths(Build build) : build(build) {}

    long double Sqrt(long double x) const;
    long double Log(long double x) const;
    long double Exp(long double x) const;
    long double Atan(long double x) const;
    long double Sin(long double x) const;
    long double Cos(long double x) const;
    long double Tan(long double x) const;

    const Build build;
};

// The right angle, 2 * arctan(1), at 80-bit precision.
long double RightAngle();

// Evaluates one built-in formula: clears the fault flags, lets the formula
// compute in 80 bits, throws the fault that it raised (invalid operation,
// division by zero, overflow) and rounds its value once to 64 bits, where an
// overflow is a fault as well.
template <class Formula>
double EvaluateFormula(Formula&& formula) {
    ClearFaultFlags();
    volatile long double value = formula();
    ThrowIfFaultFlagged();
    return RoundToDouble(value);
}

// 1 above 0, 0 at either zero, -1 below. Not-a-number is neither above nor
// equal to 0, so it gives -1; the comparisons are quiet and raise no flag.
int SignOf(double x);

// Whole parts as exact numbers, for any finite x: the results of "FIX" and
// "INT" are whole numbers of any size (INT(3E9) is 3000000000, not a wrapped
// 32-bit value). Not-a-number and the infinities pass through unchanged. A
// zero result is +0: whole numbers carry no sign.
double WholePartTowardZero(double x);
double WholePartFloor(double x);

}  // namespace evalcalc
