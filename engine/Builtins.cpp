#include "engine/Builtins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "runtime/Clock.h"
#include "runtime/GuardedArithmetic.h"
#include "runtime/Maths.h"
#include "runtime/Random.h"

namespace evalcalc {

namespace {

using Maths = const FormulaMaths&;
using Number = FormulaValue;
using Argument = const FormulaValue&;

// The first build hands the ignored argument to its random function as a
// 32-bit float, so an argument beyond that range faults before anything is
// drawn: RND(10^39) leaves the sequence where it was.
Number RandomRow(Maths m, const Number& x) {
    if (m.build == Build::First && std::isinf(extended::ToFloat(x.value)) &&
        extended::IsFinite(x.value)) {
        ThrowFault(kOverflow);
    }
    return RandomFraction(m.build, m.context.random);
}

Number Sign(const Number& x) {
    return {Extended(SignOf(extended::ToDouble(x.value))), x.faults};
}

double Whole(const Number& x, double (*wholePart)(double)) {
    return wholePart(extended::ToDouble(x.value));
}

const ClockSource& Clock(Maths m) {
    return m.context.clock;
}

// Each formula written out from the elementary functions, in 80-bit
// arithmetic, with RightAngle() for pi/2. The exponentials of HTAN and
// HCOTAN are computed again for the divisor, so HTAN(1000) reports the
// first build's overflow twice.
constexpr std::array<Builtin, 43> kTable{{
    {"ABS", [](Maths, Argument x) { return Number(extended::Abs(x.value), x.faults); },
     [](Maths, double x) { return std::fabs(x); }},
    {"ATN", [](Maths m, Argument x) { return m.Atan(x); },
     [](Maths, double x) { return FormulaMaths::FirstBuildAtan(x); }},
    {"COS", [](Maths m, Argument x) { return m.Cos(x); },
     [](Maths, double x) { return FormulaMaths::FirstBuildCos(x); }},
    {"EXP", [](Maths m, Argument x) { return m.Exp(x); },
     [](Maths m, double x) { return m.FirstBuildExp(x); }},
    {"FIX", [](Maths, Argument x) -> Number { return Whole(x, WholePartTowardZero); }},
    {"INT", [](Maths, Argument x) -> Number { return Whole(x, WholePartFloor); }},
    {"LOG", [](Maths m, Argument x) { return m.Log(x); },
     [](Maths m, double x) { return m.FirstBuildLog(x); }},
    {"RND", [](Maths m, Argument x) { return RandomRow(m, x); }},
    {"SGN", [](Maths, Argument x) { return Sign(x); }},
    {"SIN", [](Maths m, Argument x) { return m.Sin(x); },
     [](Maths, double x) { return FormulaMaths::FirstBuildSin(x); }},
    {"SQR", [](Maths m, Argument x) { return m.Sqrt(x); },
     [](Maths m, double x) { return m.FirstBuildSqrt(x); }},
    {"TAN", [](Maths m, Argument x) { return m.Tan(x); },
     [](Maths, double x) { return FormulaMaths::FirstBuildTan(x); }},
    {"SEC", [](Maths m, Argument x) { return 1 / m.Cos(x); }},
    {"COSEC", [](Maths m, Argument x) { return 1 / m.Sin(x); }},
    {"COTAN", [](Maths m, Argument x) { return 1 / m.Tan(x); }},
    {"ARCSIN", [](Maths m, Argument x) { return m.Atan(x / m.Sqrt(-x * x + 1)); }},
    {"ARCCOS", [](Maths m, Argument x) { return m.Atan(-x / m.Sqrt(-x * x + 1)) + RightAngle(); }},
    {"ARCSEC",
     [](Maths m, Argument x) {
         return m.Atan(x / m.Sqrt(x * x - 1)) + Sign(x - 1) * RightAngle();
     }},
    {"ARCCOSEC",
     [](Maths m, Argument x) {
         return m.Atan(x / m.Sqrt(x * x - 1)) + (Sign(x) - 1) * RightAngle();
     }},
    {"ARCCOTAN", [](Maths m, Argument x) { return m.Atan(x) + RightAngle(); }},
    {"HSIN", [](Maths m, Argument x) { return (m.Exp(x) - m.Exp(-x)) / 2; }},
    {"HCOS", [](Maths m, Argument x) { return (m.Exp(x) + m.Exp(-x)) / 2; }},
    {"HTAN", [](Maths m, Argument x) { return (m.Exp(x) - m.Exp(-x)) / (m.Exp(x) + m.Exp(-x)); }},
    {"HSEC", [](Maths m, Argument x) { return 2 / (m.Exp(x) + m.Exp(-x)); }},
    {"HCOSEC", [](Maths m, Argument x) { return 2 / (m.Exp(x) - m.Exp(-x)); }},
    {"HCOTAN", [](Maths m, Argument x) { return (m.Exp(x) + m.Exp(-x)) / (m.Exp(x) - m.Exp(-x)); }},
    {"HARCSIN", [](Maths m, Argument x) { return m.Log(m.Sqrt(x * x + 1) + x); }},
    {"HARCCOS", [](Maths m, Argument x) { return m.Log(m.Sqrt(x * x - 1) + x); }},
    {"HARCTAN", [](Maths m, Argument x) { return m.Log((1 + x) / (1 - x)) / 2; }},
    {"HARCSEC", [](Maths m, Argument x) { return m.Log((m.Sqrt(-x * x + 1) + 1) / x); }},
    {"HARCCOSEC", [](Maths m, Argument x) { return m.Log((Sign(x) * m.Sqrt(x * x + 1) + 1) / x); }},
    {"HARCCOTAN", [](Maths m, Argument x) { return m.Log((x + 1) / (x - 1)) / 2; }},
    {"TIMER", [](Maths m, Argument) -> Number { return SecondsSinceMidnight(Clock(m)); }},
    {"YEAR", [](Maths m, Argument) -> Number { return YearOfDate(CurrentDateTime(Clock(m))); }},
    {"MONTH", [](Maths m, Argument) -> Number { return MonthOfDate(CurrentDateTime(Clock(m))); }},
    {"DAY", [](Maths m, Argument) -> Number { return DayOfDate(CurrentDateTime(Clock(m))); }},
    {"WEEKDAY", [](Maths m, Argument) -> Number { return DayOfWeek(CurrentDateTime(Clock(m))); }},
    {"HOUR", [](Maths m, Argument) -> Number { return HourOfTime(CurrentTimeOfDay(Clock(m))); }},
    {"MINUTE",
     [](Maths m, Argument) -> Number { return MinuteOfTime(CurrentTimeOfDay(Clock(m))); }},
    {"SECOND",
     [](Maths m, Argument) -> Number { return SecondOfTime(CurrentTimeOfDay(Clock(m))); }},
    // The constants are the 15-digit decimals, not the full-precision values.
    {"PI", [](Maths, Argument) -> Number { return 3.14159265358979; },
     [](Maths, double) { return 3.14159265358979; }},
    {"E", [](Maths, Argument) -> Number { return 2.71828182845905; },
     [](Maths, double) { return 2.71828182845905; }},
    {"ZERO", [](Maths, Argument) -> Number { return 0; }, [](Maths, double) { return 0.0; }},
}};

constexpr std::size_t kNameSlots = 128;
constexpr std::uint8_t kNoRow = 0xFF;

constexpr std::size_t NameSlot(std::string_view name) {
    return (name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
            static_cast<unsigned char>(name.back())) %
           kNameSlots;
}

// The row of each name at its slot, or the next free one after it.
constexpr std::array<std::uint8_t, kNameSlots> kRowOfSlot = [] {
    std::array<std::uint8_t, kNameSlots> rows{};
    rows.fill(kNoRow);
    for (std::size_t row = 0; row < kTable.size(); ++row) {
        std::size_t slot = NameSlot(kTable[row].name);
        while (rows[slot] != kNoRow) {
            slot = (slot + 1) % kNameSlots;
        }
        rows[slot] = static_cast<std::uint8_t>(row);
    }
    return rows;
}();

// Names of a few letters: compared here, where a call of the library's
// comparison cost more than the comparison.
bool SameLetters(std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const Builtin> BuiltinTable() {
    return kTable;
}

// name = "ABS" | "ATN" | ... | "ZERO" ; one of the table's rows, upper case.
const Builtin* FindBuiltin(std::string_view name) {
    if (name.empty()) {
        return nullptr;
    }
    // Every function call of an expression looks its name up: a small hash
    // table on the length and the first and last letters leads to the one
    // row that can match (a linear search compared up to 43 names). The
    // names differ from each other, so the row found is the first that
    // equals name, as the order of comparison asks.
    for (std::size_t slot = NameSlot(name); kRowOfSlot[slot] != kNoRow;
         slot = (slot + 1) % kNameSlots) {
        const Builtin& row = kTable[kRowOfSlot[slot]];
        if (row.name.size() == name.size() && SameLetters(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

double EvaluateBuiltin(const Builtin& row, double x, EvaluationContext& context) {
    const FormulaMaths maths(context);
    if (row.firstBuild != nullptr && context.build == Build::First) {
        return row.firstBuild(maths, x);
    }
    const FormulaValue argument(x);
    return FormulaResult(row.formula(maths, argument));
}

}  // namespace evalcalc
