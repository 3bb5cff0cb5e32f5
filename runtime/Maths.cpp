#include "runtime/Maths.h"

#include <cmath>
#include <limits>

#include "extended/Bits.h"
#include "runtime/GuardedArithmetic.h"
#include "runtime/RuntimeErrors.h"

namespace evalcalc {

namespace {

const double kNotANumber = bits::QuietNaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The two undefined powers that both builds refuse before computing: IEEE's
// pow gives quiet answers for some of them once an operand is infinite
// (pow(0, -inf) is +inf and pow(-inf, 0.5) is +inf).
bool ZeroToNegativePower(double base, double exponent) {
    return base == 0 && std::isless(exponent, 0.0);
}

bool NegativeToFractionalPower(double base, double exponent) {
    return std::isless(base, 0.0) && std::isfinite(exponent) && exponent != std::trunc(exponent);
}

double FirstBuildPower(double base, double exponent, const ReportSink& reports) {
    if (std::isnan(base) || std::isnan(exponent)) {
        return double_maths::Pow(base, exponent);
    }
    if (base == 0 && exponent == 0) {
        ReportRuntimeError(reports, "pow", "DOMAIN");
        return 1;
    }
    if (ZeroToNegativePower(base, exponent)) {
        ReportRuntimeError(reports, "pow", "DOMAIN");
        return kInfinity;
    }
    if (NegativeToFractionalPower(base, exponent)) {
        ReportRuntimeError(reports, "pow", "DOMAIN");
        return kNotANumber;
    }
    const double result = double_maths::Pow(base, exponent);
    // Past the cases above, an infinity from finite operands is the one
    // fault pow can raise, an overflow; it is reported instead.
    if (std::isinf(result) && std::isfinite(base) && std::isfinite(exponent)) {
        ReportRuntimeError(reports, "pow", "OVERFLOW");
        return kInfinity;
    }
    // The first build's maths library flushes results below the smallest
    // normal number to zero, silently.
    if (result != 0 && std::fabs(result) < std::numeric_limits<double>::min()) {
        return 0;
    }
    return result;
}

constexpr double kTrigonometricLimit = 9007199254740992.0;  // 2^53

// The fault of an 80-bit operation's result, from its operands (as
// guarded_detail::NonFiniteFault decides a double's).
unsigned ExtendedFault(Extended result, Extended a, Extended b, bool division) {
    if (extended::IsNaN(result)) {
        return !extended::IsNaN(a) && !extended::IsNaN(b) ? kInvalidOperation : kNoFault;
    }
    if (extended::IsFinite(result) || !extended::IsFinite(a) || !extended::IsFinite(b)) {
        return kNoFault;
    }
    return division && b == Extended(0) ? kDivisionByZero : kOverflow;
}

FormulaValue Combined(Extended result, const FormulaValue& a, const FormulaValue& b,
                      bool division) {
    return {result, a.faults | b.faults | ExtendedFault(result, a.value, b.value, division)};
}

// A second-build function's value: a not-a-number from an argument that is
// not one is an invalid operation, an infinity from a finite argument the
// given fault (an overflow, or the logarithm's division by zero).
FormulaValue FunctionValue(Extended result, const FormulaValue& x, unsigned infinityFault) {
    unsigned faults = x.faults;
    if (extended::IsNaN(result) && !extended::IsNaN(x.value)) {
        faults |= kInvalidOperation;
    } else if (extended::IsInfinite(result) && extended::IsFinite(x.value)) {
        faults |= infinityFault;
    }
    return {result, faults};
}

// Runs a 64-bit platform function of the first build on an 80-bit argument.
// A fault the argument carries, or an overflow of its rounding, is thrown
// before the function runs; the function's own cases are reports, not
// faults, so its value carries none.
template <class Function>
FormulaValue FirstBuildCall(const FormulaValue& argument, Function function) {
    if (argument.faults != kNoFault) {
        ThrowFault(argument.faults);
    }
    const double x = RoundToDouble(argument.value);
    return FormulaValue(function(x));
}

double SqrtWithReports(double x, const ReportSink& reports) {
    if (std::isless(x, 0.0)) {
        ReportRuntimeError(reports, "sqrt", "DOMAIN");
        return kNotANumber;
    }
    return double_maths::Sqrt(x);
}

double LogWithReports(double x, const ReportSink& reports) {
    if (x == 0) {
        ReportRuntimeError(reports, "log", "SING");
        return -kInfinity;
    }
    if (std::isless(x, 0.0)) {
        ReportRuntimeError(reports, "log", "DOMAIN");
        return kNotANumber;
    }
    return double_maths::Log(x);
}

double ExpWithReports(double x, const ReportSink& reports) {
    const double result = double_maths::Exp(x);
    if (std::isinf(result) && std::isfinite(x)) {
        ReportRuntimeError(reports, "exp", "OVERFLOW");
        return kInfinity;
    }
    if (std::isless(result, std::numeric_limits<double>::min())) {
        return 0;
    }
    return result;
}

// From 2^53 on (infinities included) the first build's sine, cosine and
// tangent answer not-a-number instead of a value, and say nothing.
double FirstBuildTrigonometric(double x, double (*function)(double)) {
    if (!std::isless(std::fabs(x), kTrigonometricLimit)) {
        return kNotANumber;
    }
    return function(x);
}

// The floating-point unit refuses sine, cosine and tangent arguments of this
// size, which the second build takes as an invalid operation; so is a
// not-a-number argument.
FormulaValue SecondBuildTrigonometric(const FormulaValue& x, Extended (*function)(Extended)) {
    if (!(extended::Abs(x.value) < Extended(kTrigonometricLimit))) {
        return {Extended(kNotANumber), x.faults | kInvalidOperation};
    }
    return FunctionValue(function(x.value), x, kNoFault);
}

}  // namespace

double Power(double base, double exponent, Build build, const ReportSink& reports) {
    // 10^k for a whole k up to 22 is an exact double, and pow answers an
    // exact result exactly (its error is below one unit in the last place),
    // with no fault or report in either build; numbers written as
    // 1,2345*10^12 ask for these often, so they are looked up instead.
    if (base == 10 && exponent >= 0 && exponent <= 22 && exponent == std::trunc(exponent)) {
        return bits::kExactPowersOfTen[static_cast<int>(exponent)];
    }
    if (build == Build::First) {
        return FirstBuildPower(base, exponent, reports);
    }
    // The same faults as the finite cases: 0^-1 divides by zero, (-2)^0.5
    // is an invalid operation.
    if (ZeroToNegativePower(base, exponent)) {
        throw FloatDivideByZeroError();
    }
    if (NegativeToFractionalPower(base, exponent)) {
        throw FloatInvalidOperationError();
    }
    // Past those, as the guarded arithmetic: a not-a-number from operands
    // that are not is an invalid operation, an infinity from finite
    // operands an overflow.
    const double result = double_maths::Pow(base, exponent);
    if (!std::isfinite(result)) {
        return guarded_detail::NonFiniteResult(result, base, exponent, false);
    }
    return result;
}

FormulaValue operator+(const FormulaValue& a, const FormulaValue& b) {
    return Combined(a.value + b.value, a, b, false);
}

FormulaValue operator-(const FormulaValue& a, const FormulaValue& b) {
    return Combined(a.value - b.value, a, b, false);
}

FormulaValue operator*(const FormulaValue& a, const FormulaValue& b) {
    return Combined(a.value * b.value, a, b, false);
}

FormulaValue operator/(const FormulaValue& a, const FormulaValue& b) {
    return Combined(a.value / b.value, a, b, true);
}

FormulaValue operator-(const FormulaValue& a) {
    return {-a.value, a.faults};
}

double FormulaMaths::FirstBuildSqrt(double x) const {
    return SqrtWithReports(x, context.reports);
}

double FormulaMaths::FirstBuildLog(double x) const {
    return LogWithReports(x, context.reports);
}

double FormulaMaths::FirstBuildExp(double x) const {
    return ExpWithReports(x, context.reports);
}

double FormulaMaths::FirstBuildAtan(double x) {
    return double_maths::Atan(x);
}

double FormulaMaths::FirstBuildSin(double x) {
    return FirstBuildTrigonometric(x, double_maths::Sin);
}

double FormulaMaths::FirstBuildCos(double x) {
    return FirstBuildTrigonometric(x, double_maths::Cos);
}

double FormulaMaths::FirstBuildTan(double x) {
    return FirstBuildTrigonometric(x, double_maths::Tan);
}

FormulaValue FormulaMaths::Sqrt(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, [this](double v) { return FirstBuildSqrt(v); });
    }
    return FunctionValue(extended::Sqrt(x.value), x, kNoFault);
}

FormulaValue FormulaMaths::Log(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, [this](double v) { return FirstBuildLog(v); });
    }
    return FunctionValue(extended::Log(x.value), x, kDivisionByZero);
}

FormulaValue FormulaMaths::Exp(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, [this](double v) { return FirstBuildExp(v); });
    }
    return FunctionValue(extended::Exp(x.value), x, kOverflow);
}

FormulaValue FormulaMaths::Atan(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, FirstBuildAtan);
    }
    return FunctionValue(extended::Atan(x.value), x, kNoFault);
}

FormulaValue FormulaMaths::Sin(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, FirstBuildSin);
    }
    return SecondBuildTrigonometric(x, extended::Sin);
}

FormulaValue FormulaMaths::Cos(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, FirstBuildCos);
    }
    return SecondBuildTrigonometric(x, extended::Cos);
}

FormulaValue FormulaMaths::Tan(const FormulaValue& x) const {
    if (build == Build::First) {
        return FirstBuildCall(x, FirstBuildTan);
    }
    return SecondBuildTrigonometric(x, extended::Tan);
}

Extended RightAngle() {
    return Extended(2) * extended::Atan(Extended(1));
}

namespace {

double Unsigned(double whole) {
    return whole == 0 ? 0.0 : whole;
}

}  // namespace

int SignOf(double x) {
    if (std::isgreater(x, 0.0)) {
        return 1;
    }
    return x == 0 ? 0 : -1;
}

// Not-a-number passes through as it is, by its bits: the library's trunc
// and floor answer it with x + x, which a processor of legacy not-a-numbers
// (mips64el) takes for a signalling one and answers with its own.
double WholePartTowardZero(double x) {
    return std::isfinite(x) ? Unsigned(std::trunc(x)) : x;
}

double WholePartFloor(double x) {
    return std::isfinite(x) ? Unsigned(std::floor(x)) : x;
}

}  // namespace evalcalc
