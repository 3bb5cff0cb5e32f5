#pragma once

#include "runtime/Build.h"
#include "runtime/EvaluationContext.h"
#include "runtime/Extended.h"
#include "runtime/Faults.h"
#include "runtime/GuardedArithmetic.h"

namespace evalcalc {

// base raised to exponent, as a 64-bit result. The first build refuses
// 0^0, 0^negative and a negative base with a fractional exponent ("pow:
// DOMAIN error", then 1, +infinity or not-a-number) and an out-of-range
// result ("pow: OVERFLOW error", then +infinity) through reports; the second
// build faults in those cases (0^0 is 1 there).
double Power(double base, double exponent, Build build, const ReportSink& reports);

// A value inside a built-in formula: its 80-bit number and the faults that
// the steps leading to it raised. The floating-point unit goes on through a
// formula after a fault and keeps the fault in its status flags; the value
// carries it instead, so the formula's end sees every fault of the steps it
// was made from (HSEC(20000) is 2 over an overflowed infinity, a finite 0,
// and still an overflow).
struct FormulaValue {
    FormulaValue(int number) : value(number) {}
    FormulaValue(double number) : value(number) {}
    FormulaValue(Extended number) : value(number) {}
    FormulaValue(Extended number, unsigned faults) : value(number), faults(faults) {}

    Extended value;
    unsigned faults = kNoFault;
};

FormulaValue operator+(const FormulaValue& a, const FormulaValue& b);
FormulaValue operator-(const FormulaValue& a, const FormulaValue& b);
FormulaValue operator*(const FormulaValue& a, const FormulaValue& b);
FormulaValue operator/(const FormulaValue& a, const FormulaValue& b);
FormulaValue operator-(const FormulaValue& a);

// The platform's maths functions as a built-in formula of one build sees
// them, with the context's reports.
//
// Second build: the 80-bit functions themselves. A root or logarithm of a
// negative number, a logarithm of zero, an exponential beyond the 80-bit
// range and a sine, cosine or tangent of magnitude 2^53 or more (which the
// floating-point unit refuses) are faults that the value carries.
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
// not-a-number in every function, without a report. A fault that an earlier
// step of the formula raised is thrown before the function runs, as the
// floating-point unit would have stopped there, so no report ever follows a
// fault.
class FormulaMaths {
  public:
    explicit FormulaMaths(EvaluationContext& context) : build(context.build), context(context) {}

    FormulaValue Sqrt(const FormulaValue& x) const;
    FormulaValue Log(const FormulaValue& x) const;
    FormulaValue Exp(const FormulaValue& x) const;
    FormulaValue Atan(const FormulaValue& x) const;
    FormulaValue Sin(const FormulaValue& x) const;
    FormulaValue Cos(const FormulaValue& x) const;
    FormulaValue Tan(const FormulaValue& x) const;

    // The first build's functions of a 64-bit argument that carries no
    // fault: the values and reports that the functions above give it in
    // that build, without the 80-bit value around it. A built-in that is
    // one function alone calls these.
    double FirstBuildSqrt(double x) const;
    double FirstBuildLog(double x) const;
    double FirstBuildExp(double x) const;
    static double FirstBuildAtan(double x);
    static double FirstBuildSin(double x);
    static double FirstBuildCos(double x);
    static double FirstBuildTan(double x);

    const Build build;
    EvaluationContext& context;
};

// The right angle, 2 * arctan(1), at 80-bit precision.
Extended RightAngle();

// Rounds a formula's value once to 64 bits, throwing the fault of highest
// precedence that it carries, or an overflow of the rounding itself. Inline
// so that the caller reads the two fields as they were stored: a call took
// a copy of the whole value in one 16-byte load over the 10-byte store of
// the number, which the processor cannot forward, at every function call.
inline double FormulaResult(const FormulaValue& value) {
    if (value.faults != kNoFault) {
        ThrowFault(value.faults);
    }
    return RoundToDouble(value.value);
}

// 1 above 0, 0 at either zero, -1 below. Not-a-number is neither above nor
// equal to 0, so it gives -1.
int SignOf(double x);

// Whole parts as exact numbers, for any finite x: the results of "FIX" and
// "INT" are whole numbers of any size (INT(3E9) is 3000000000, not a wrapped
// 32-bit value). Not-a-number and the infinities pass through unchanged. A
// zero result is +0: whole numbers carry no sign.
double WholePartTowardZero(double x);
double WholePartFloor(double x);

}  // namespace evalcalc
