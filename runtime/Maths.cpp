#include "runtime/Maths.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "runtime/Faults.h"
#include "runtime/RuntimeErrors.h"

namespace evalcalc {

namespace {

// The two undefined powers that both builds refuse before computing: IEEE's
// pow gives quiet answers for some of them once an operand is infinite
// (pow(0, -inf) is +inf and pow(-inf, 0.5) is +inf, with no flag raised).
// Quiet comparisons: "<" on a not-a-number raises the invalid-operation flag.
bool ZeroToNegativePower(double base, double exponent) {
    return base == 0 && std::isless(exponent, 0.0);
}

bool NegativeToFractionalPower(double base, double exponent) {
    return std::isless(base, 0.0) && std::isfinite(exponent) && exponent != std::trunc(exponent);
}

double FirstBuildPower(double base, double exponent) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (std::isnan(base) || std::isnan(exponent)) {
        return std::pow(base, exponent);
    }
    if (base == 0 && exponent == 0) {
        ReportRuntimeError("pow", "DOMAIN");
        return 1;
    }
    if (ZeroToNegativePower(base, exponent)) {
        ReportRuntimeError("pow", "DOMAIN");
        return infinity;
    }
    if (NegativeToFractionalPower(base, exponent)) {
        ReportRuntimeError("pow", "DOMAIN");
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double result = std::pow(base, exponent);
    // Past the cases above, an infinity from finite operands is the one
    // fault pow can raise, an overflow; it is reported instead.
    if (std::isinf(result) && std::isfinite(base) && std::isfinite(exponent)) {
        ClearFaultFlags();
        ReportRuntimeError("pow", "OVERFLOW");
        return infinity;
    }
    // The first build's maths library flushes results below the smallest
    // normal number to zero, silently.
    if (result != 0 && std::fabs(result) < std::numeric_limits<double>::min()) {
        return 0;
    }
    return result;
}

constexpr long double kTrigonometricLimit = 9007199254740992.0L;  // 2^53

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Runs a 64-bit platform function of the first build on an 80-bit argument.
// The one flag test after the argument's rounding throws both a fault still
// pending from the formula's earlier steps and an overflow of the rounding
// itself; past it, the flags are free of faults, and they are cleared again
// after the function so that the cases it handles leave nothing behind.
template <class Function>
long double FirstBuildCall(long double argument, Function function) {
    volatile double x = static_cast<double>(argument);
    ThrowIfFaultFlagged();
    volatile double result = function(x);
    ClearFaultFlags();
    return result;
}

double FirstBuildSqrt(double x) {
    if (std::isless(x, 0.0)) {
        ReportRuntimeError("sqrt", "DOMAIN");
        return kNotANumber;
    }
    return std::sqrt(x);
}

double FirstBuildLog(double x) {
    if (x == 0) {
        ReportRuntimeError("log", "SING");
        return -kInfinity;
    }
    if (std::isless(x, 0.0)) {
        ReportRuntimeError("log", "DOMAIN");
        return kNotANumber;
    }
    return std::log(x);
}

double FirstBuildExp(double x) {
    const double result = std::exp(x);
    if (std::isinf(result) && std::isfinite(x)) {
        ReportRuntimeError("exp", "OVERFLOW");
        return kInfinity;
    }
    if (std::isless(result, std::numeric_limits<double>::min())) {
        return 0;
    }
    return result;
}

// From 2^53 on (infinities included) the first build's sine, cosine and
// tangent answer not-a-number instead of a value, and say nothing.
template <double (*Function)(double)>
double FirstBuildTrigonometric(double x) {
    if (!std::isless(std::fabs(x), static_cast<double>(kTrigonometricLimit))) {
        return kNotANumber;
    }
    return Function(x);
}

// The floating-point unit refuses sine, cosine and tangent arguments of this
// size, which the second build takes as an invalid operation.
long double SecondBuildTrigonometricArgument(long double x) {
    if (!std::isless(std::fabs(x), kTrigonometricLimit)) {
        std::feraiseexcept(FE_INVALID);
        return std::numeric_limits<long double>::quiet_NaN();
    }
    return x;
}

double Sine(double x) {
    return std::sin(x);
}
double Cosine(double x) {
    return std::cos(x);
}
double Tangent(double x) {
    return std::tan(x);
}
double Arctangent(double x) {
    return std::atan(x);
}

}  // namespace

double Power(double base, double exponent, Build build) {
    if (build == Build::First) {
        return FirstBuildPower(base, exponent);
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
    const double result = std::pow(base, exponent);
    if (!std::isfinite(result)) {
        if (const int fault = guarded_detail::NonFiniteFault(result, base, exponent, false);
            fault != 0) {
            ThrowFault(fault);
        }
    }
    return result;
}


long double FormulaMaths::Sqrt(long double x) const {
    return build == Build::First ? FirstBuildCall(x, FirstBuildSqrt) : std::sqrt(x);
}

long double FormulaMaths::Log(long double x) const {
    return build == Build::First ? FirstBuildCall(x, FirstBuildLog) : std::log(x);
}

long double FormulaMaths::Exp(long double x) const {
    return build == Build::First ? FirstBuildCall(x, FirstBuildExp) : std::exp(x);
}

long double FormulaMaths::Atan(long double x) const {
    return build == Build::First ? FirstBuildCall(x, Arctangent) : std::atan(x);
}

long double FormulaMaths::Sin(long double x) const {
    return build == Build::First ? FirstBuildCall(x, FirstBuildTrigonometric<Sine>)
                                 : std::sin(SecondBuildTrigonometricArgument(x));
}

long double FormulaMaths::Cos(long double x) const {
    return build == Build::First ? FirstBuildCall(x, FirstBuildTrigonometric<Cosine>)
                                 : std::cos(SecondBuildTrigonometricArgument(x));
}

long double FormulaMaths::Tan(long double x) const {
    return build == Build::First ? FirstBuildCall(x, FirstBuildTrigonometric<Tangent>)
                                 : std::tan(SecondBuildTrigonometricArgument(x));
}

long double RightAngle() {
    return 2 * std::atan(1.0L);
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

double WholePartTowardZero(double x) {
    return Unsigned(std::trunc(x));
}

double WholePartFloor(double x) {
    return Unsigned(std::floor(x));
}

}  // namespace evalcalc
