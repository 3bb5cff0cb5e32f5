#include "engine/Builtins.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/Clock.h"
#include "runtime/Faults.h"
#include "runtime/Maths.h"
#include "runtime/Random.h"

namespace evalcalc {

namespace {

using Maths = const FormulaMaths&;
using Number = long double;

// The first build hands the ignored argument to its random function as a
// 32-bit float, so an argument beyond that range faults before anything is
// drawn: RND(10^39) leaves the sequence where it was.
Number RandomRow(Build build, Number x) {
    if (build == Build::First) {
        volatile float asFloat = static_cast<float>(x);
        static_cast<void>(asFloat);
        ThrowIfFaultFlagged();
    }
    return RandomFraction(build);
}

Number Sign(Number x) {
    return SignOf(static_cast<double>(x));
}

// Each formula written out from the elementary functions, in 80-bit
// arithmetic; H is RightAngle. The exponentials of HTAN and HCOTAN are computed again for the divisor, so
// HTAN(1000) reports the first build's overflow twice.
constexpr std::array<Builtin, 43> kTable{{
    {"ABS", [](Maths, Number x) { return std::fabs(x); }},
    {"ATN", [](Maths m, Number x) { return m.Atan(x); }},
    {"COS", [](Maths m, Number x) { return m.Cos(x); }},
    {"EXP", [](Maths m, Number x) { return m.Exp(x); }},
    {"FIX", [](Maths, Number x) -> Number { return WholePartTowardZero(static_cast<double>(x)); }},
    {"INT", [](Maths, Number x) -> Number { return WholePartFloor(static_cast<double>(x)); }},
    {"LOG", [](Maths m, Number x) { return m.Log(x); }},
    {"RND", [](Maths m, Number x) { return RandomRow(m.build, x); }},
    {"SGN", [](Maths, Number x) { return Sign(x); }},
    {"SIN", [](Maths m, Number x) { return m.Sin(x); }},
    {"SQR", [](Maths m, Number x) { return m.Sqrt(x); }},
    {"TAN", [](Maths m, Number x) { return m.Tan(x); }},
    {"SEC", [](Maths m, Number x) { return 1 / m.Cos(x); }},
    {"COSEC", [](Maths m, Number x) { return 1 / m.Sin(x); }},
    {"COTAN", [](Maths m, Number x) { return 1 / m.Tan(x); }},
    {"ARCSIN", [](Maths m, Number x) { return m.Atan(x / m.Sqrt(-x * x + 1)); }},
    {"ARCCOS", [](Maths m, Number x) { return m.Atan(-x / m.Sqrt(-x * x + 1)) + RightAngle(); }},
    {"ARCSEC",
     [](Maths m, Number x) { return m.Atan(x / m.Sqrt(x * x - 1)) + Sign(x - 1) * RightAngle(); }},
    {"ARCCOSEC",
     [](Maths m, Number x) {
         return m.Atan(x / m.Sqrt(x * x - 1)) + (Sign(x) - 1) * RightAngle();
     }},
    {"ARCCOTAN", [](Maths m, Number x) { return m.Atan(x) + RightAngle(); }},
    {"HSIN", [](Maths m, Number x) { return (m.Exp(x) - m.Exp(-x)) / 2; }},
    {"HCOS", [](Maths m, Number x) { return (m.Exp(x) + m.Exp(-x)) / 2; }},
    {"HTAN", [](Maths m, Number x) { return (m.Exp(x) - m.Exp(-x)) / (m.Exp(x) + m.Exp(-x)); }},
    {"HSEC", [](Maths m, Number x) { return 2 / (m.Exp(x) + m.Exp(-x)); }},
    {"HCOSEC", [](Maths m, Number x) { return 2 / (m.Exp(x) - m.Exp(-x)); }},
    {"HCOTAN", [](Maths m, Number x) { return (m.Exp(x) + m.Exp(-x)) / (m.Exp(x) - m.Exp(-x)); }},
    {"HARCSIN", [](Maths m, Number x) { return m.Log(m.Sqrt(x * x + 1) + x); }},
    {"HARCCOS", [](Maths m, Number x) { return m.Log(m.Sqrt(x * x - 1) + x); }},
    {"HARCTAN", [](Maths m, Number x) { return m.Log((1 + x) / (1 - x)) / 2; }},
    {"HARCSEC", [](Maths m, Number x) { return m.Log((m.Sqrt(-x * x + 1) + 1) / x); }},
    {"HARCCOSEC", [](Maths m, Number x) { return m.Log((Sign(x) * m.Sqrt(x * x + 1) + 1) / x); }},
    {"HARCCOTAN", [](Maths m, Number x) { return m.Log((x + 1) / (x - 1)) / 2; }},
    {"TIMER", [](Maths, Number) -> Number { return SecondsSinceMidnight(); }},
    {"YEAR", [](Maths, Number) -> Number { return YearOfDate(CurrentDateTime()); }},
    {"MONTH", [](Maths, Number) -> Number { return MonthOfDate(CurrentDateTime()); }},
    {"DAY", [](Maths, Number) -> Number { return DayOfDate(CurrentDateTime()); }},
    {"WEEKDAY", [](Maths, Number) -> Number { return DayOfWeek(CurrentDateTime()); }},
    {"HOUR", [](Maths, Number) -> Number { return HourOfTime(CurrentTimeOfDay()); }},
    {"MINUTE", [](Maths, Number) -> Number { return MinuteOfTime(CurrentTimeOfDay()); }},
    {"SECOND", [](Maths, Number) -> Number { return SecondOfTime(CurrentTimeOfDay()); }},
    // The constants are the 15-digit decimals, not the full-precision values.
    {"PI", [](Maths, Number) -> Number { return 3.14159265358979; }},
    {"E", [](Maths, Number) -> Number { return 2.71828182845905; }},
    {"ZERO", [](Maths, Number) -> Number { return 0; }},
}};

}  // namespace

std::span<const Builtin> BuiltinTable() {
    return kTable;
}

const Builtin* FindBuiltin(std::string_view name) {
    const auto table = BuiltinTable();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Builtin& row) { return row.name == name; });
    return found == table.end() ? nullptr : &*found;
}

double EvaluateBuiltin(const Builtin& row, double x, Build build) {
    const FormulaMaths maths(build);
    return EvaluateFormula([&] { return row.formula(maths, x); });
}

}  // namespace evalcalc
