#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BuiltinNotes.h"
#include "engine/Builtins.h"
#include "engine/Evaluator.h"
#include "runtime/Clock.h"
#include "runtime/Faults.h"
#include "runtime/Maths.h"
#include "runtime/Random.h"
#include "tests/support/OwnedEvaluator.h"
#include "tests/support/Recorders.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Outcome {
    int code;
    double value;
    std::vector<std::string> reports;
};

std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool SameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

using testing::BuildName;

// Through the engine with a context of its own per build, whose clock reads
// the fixture's instant; each build's evaluator lives for the test, so its
// random sequence runs on from row to row.
class BuiltinsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (testing::OwnedEvaluator* evaluator : {&first, &second}) {
            evaluator->context.clock = [this] { return clock(); };
        }
    }

    Outcome Run(Build build, std::string_view text) {
        testing::OwnedEvaluator& evaluator = build == Build::First ? first : second;
        evaluator.reports.clear();
        double value = 0;
        try {
            value = evaluator.Evaluate(text);
        } catch (const PlatformError& fault) {
            ADD_FAILURE() << text << ": " << fault.what();
        }
        return {evaluator.ErrorCode(), value, evaluator.reports};
    }

    ClockSource clock = [] { return LocalTime{2024, 6, 2, 10, 30, 45, 250}; };
    testing::OwnedEvaluator first{Build::First};
    testing::OwnedEvaluator second{Build::Second};
};

// The first column holds the first build's values. The second build rounds
// the formula's 80-bit value once, which gives the correctly rounded result
// of the exact formula in every row here; where that differs from the first
// build (always in the last bit or two) the second column says so.
struct ValueRow {
    int line;
    std::string_view text;
    double firstBuild;
    double secondBuild;
};

constexpr ValueRow kValues[] = {
    ROW("ABS(-5)", 5, 5),
    ROW("SQR(16)", 4, 4),
    ROW("SQR(2)", 1.4142135623730951, 1.4142135623730951),
    ROW("EXP(1)", 2.718281828459045, 2.718281828459045),
    ROW("LOG(10)", 2.302585092994046, 2.302585092994046),
    ROW("ATN(1)*4", 3.141592653589793, 3.141592653589793),
    ROW("COS(PI(0))", -1, -1),
    ROW("TAN(1)", 1.5574077246549023, 1.5574077246549023),
    ROW("SEC(1)", 1.8508157176809255, 1.8508157176809257),
    ROW("COSEC(1)", 1.1883951057781212, 1.1883951057781212),
    ROW("COTAN(1)", 0.6420926159343306, 0.6420926159343308),
    ROW("ARCSIN(0,5)", 0.5235987755982989, 0.5235987755982989),
    ROW("ARCCOS(0,5)", 1.0471975511965976, 1.0471975511965979),
    ROW("ARCCOS(0)", 1.5707963267948966, 1.5707963267948966),
    ROW("ARCSEC(2)", 2.4278682746450277, 2.4278682746450277),
    ROW("ARCSEC(-2)", -2.4278682746450277, -2.4278682746450277),
    ROW("ARCCOSEC(2)", 0.8570719478501311, 0.857071947850131),
    ROW("ARCCOSEC(-2)", -3.9986646014399243, -3.9986646014399243),
    ROW("ARCCOTAN(1)", 2.356194490192345, 2.356194490192345),
    ROW("ARCCOTAN(0)", 1.5707963267948966, 1.5707963267948966),
    ROW("HSIN(1)", 1.1752011936438014, 1.1752011936438014),
    ROW("HCOS(1)", 1.5430806348152437, 1.5430806348152437),
    ROW("HTAN(1)", 0.7615941559557649, 0.7615941559557649),
    ROW("HSEC(1)", 0.6480542736638855, 0.6480542736638853),
    ROW("HCOSEC(1)", 0.8509181282393216, 0.8509181282393216),
    ROW("HCOTAN(1)", 1.3130352854993312, 1.3130352854993312),
    ROW("HARCSIN(1)", 0.8813735870195429, 0.881373587019543),
    ROW("HARCCOS(2)", 1.3169578969248166, 1.3169578969248168),
    ROW("HARCTAN(0,5)", 0.5493061443340549, 0.5493061443340549),
    ROW("HARCSEC(0,5)", 1.3169578969248166, 1.3169578969248168),
    // The first build loses two bits in sgn(x) * sqrt(2) + 1 = 1 - 1.414...
    ROW("HARCCOSEC(-1)", -0.8813735870195428, -0.881373587019543),
    ROW("HARCCOTAN(2)", 0.5493061443340549, 0.5493061443340549),
    ROW("FIX(2,7)", 2, 2),
    ROW("FIX(-2,7)", -2, -2),
    ROW("INT(2,7)", 2, 2),
    ROW("INT(-2,7)", -3, -3),
    ROW("INT(-3)", -3, -3),
    ROW("SGN(-3)", -1, -1),
    ROW("SGN(0)", 0, 0),
    ROW("SGN(0,001)", 1, 1),
    ROW("PI(0)", 3.14159265358979, 3.14159265358979),
    ROW("E(0)", 2.71828182845905, 2.71828182845905),
    ROW("ZERO(0)", 0, 0),
    ROW("PI(1+1)", 3.14159265358979, 3.14159265358979),
    ROW("E(SQR(4))", 2.71828182845905, 2.71828182845905),
    ROW("sin(0)", 0, 0),
    // Whole parts are exact, not wrapped to 32 bits.
    ROW("INT(3000000000)", 3e9, 3e9),
    ROW("FIX(-100000000000000000000)", -1e20, -1e20),
    ROW("INT(-(2^40)-0,5)", -1099511627777, -1099511627777),
    // Only the first build flushes an exponential below the smallest normal
    // number to 0.
    ROW("EXP(-709)", 0, 1.216780750623423e-308),
    ROW("EXP(-1000)", 0, 0),
};

TEST_F(BuiltinsTest, ValuesOfBothBuilds) {
    for (const ValueRow& row : kValues) {
        TRACE_ROW(row);
        for (const Build build : {Build::First, Build::Second}) {
            const Outcome outcome = Run(build, row.text);
            const double expected = build == Build::First ? row.firstBuild : row.secondBuild;
            EXPECT_EQ(outcome.code, 0) << row.text << " in the " << BuildName(build);
            EXPECT_EQ(outcome.value, expected) << row.text << " in the " << BuildName(build);
            EXPECT_TRUE(outcome.reports.empty()) << row.text << " in the " << BuildName(build);
        }
    }
}

// The value agrees with the text to as many significant digits as the text
// gives.
void ExpectDigits(double value, std::string_view text, std::string_view context) {
    int digits = 0;
    for (const char c : text.substr(0, text.find('E'))) {
        digits += (c >= '0' && c <= '9') ? 1 : 0;
    }
    const double expected = std::stod(std::string(text));
    char shown[64];
    char wanted[64];
    std::snprintf(shown, sizeof shown, "%.*e", digits - 1, value);
    std::snprintf(wanted, sizeof wanted, "%.*e", digits - 1, expected);
    EXPECT_STREQ(shown, wanted) << context;
}

TEST_F(BuiltinsTest, SineOfTheShortPiIsNotZero) {
    for (const Build build : {Build::First, Build::Second}) {
        const Outcome outcome = Run(build, "SIN(PI(0))");
        EXPECT_EQ(outcome.code, 0);
        ExpectDigits(outcome.value, "3.2310891488652E-15", BuildName(build));
    }
}

TEST_F(BuiltinsTest, ConstantsAreTheFifteenDigitDecimals) {
    struct Row {
        int line;
        std::string_view text;
        std::uint64_t bits;
    };
    constexpr Row kRows[] = {
        ROW("PI(0)", 0x400921FB54442D11),
        ROW("E(0)", 0x4005BF0A8B145774),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        for (const Build build : {Build::First, Build::Second}) {
            EXPECT_EQ(Bits(Run(build, row.text).value), row.bits)
                << row.text << " in the " << BuildName(build);
        }
    }
}

// What one build gives for one text: the final code, the returned value
// (not-a-number matches not-a-number) and the runtime-error reports in order.
struct BuildOutcome {
    int code;
    double value;
    std::vector<std::string_view> reports;
};

struct CodeRow {
    int line;
    std::string_view text;
    BuildOutcome first;
    BuildOutcome second;
};

const std::vector<CodeRow>& CodeRows() {
    static const std::vector<CodeRow> rows = {
        ROW("FOO(1)", {2, 0, {}}, {2, 0, {}}),
        ROW("SIN2(1)", {2, 0, {}}, {2, 0, {}}),
        ROW("PI()", {2, 3.14159265358979, {}}, {2, 3.14159265358979, {}}),
        ROW("PI", {2, 0, {}}, {2, 0, {}}),
        ROW("COSEC(0)", {16, 0, {}}, {16, 0, {}}),
        ROW("COTAN(0)", {16, 0, {}}, {16, 0, {}}),
        ROW("HCOSEC(0)", {16, 0, {}}, {16, 0, {}}),
        ROW("HCOTAN(0)", {16, 0, {}}, {16, 0, {}}),
        ROW("ARCSIN(1)", {16, 0, {}}, {16, 0, {}}),
        ROW("ARCCOS(-1)", {16, 0, {}}, {16, 0, {}}),
        ROW("ARCSEC(1)", {16, 0, {}}, {16, 0, {}}),
        ROW("ARCCOSEC(-1)", {16, 0, {}}, {16, 0, {}}),
        ROW("HARCTAN(1)", {16, 0, {}}, {16, 0, {}}),
        ROW("HARCCOTAN(1)", {16, 0, {}}, {16, 0, {}}),
        ROW("HARCSEC(0)", {16, 0, {}}, {16, 0, {}}),
        ROW("HARCCOSEC(0)", {16, 0, {}}, {16, 0, {}}),
        ROW("SQR(-1)", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        ROW("LOG(0)", {0, -kInfinity, {"log: SING error"}}, {16, 0, {}}),
        ROW("LOG(-1)", {0, kNaN, {"log: DOMAIN error"}}, {16, 0, {}}),
        ROW("ARCSIN(2)", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        ROW("HARCCOS(0)", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        ROW("HARCCOS(-2)", {0, kNaN, {"log: DOMAIN error"}}, {16, 0, {}}),
        ROW("HARCTAN(-1)", {0, -kInfinity, {"log: SING error"}}, {16, 0, {}}),
        // The logarithm of -0 is a singularity too.
        ROW("HARCCOTAN(-1)", {0, -kInfinity, {"log: SING error"}}, {16, 0, {}}),
        ROW("HARCSEC(-0,5)", {0, kNaN, {"log: DOMAIN error"}}, {16, 0, {}}),
        ROW("EXP(710)", {0, kInfinity, {"exp: OVERFLOW error"}}, {16, 0, {}}),
        ROW("HSIN(710)", {0, kInfinity, {"exp: OVERFLOW error"}}, {0, 1.1169973830808555e308, {}}),
        ROW("HSIN(1000)", {0, kInfinity, {"exp: OVERFLOW error"}}, {16, 0, {}}),
        ROW("HTAN(1000)", {16, 0, {"exp: OVERFLOW error", "exp: OVERFLOW error"}}, {0, 1, {}}),
        ROW("HCOTAN(-1000)", {16, 0, {"exp: OVERFLOW error", "exp: OVERFLOW error"}}, {0, -1, {}}),
        // 1e18 + 1 rounds to 1e18 in 64 bits, so the first build takes the
        // logarithm of 0; in 80 bits the root lands 9 units of 2^-34 above
        // 1e9, so the second build gives ln(9 * 2^-34), about -21.4.
        ROW("HARCSIN(-(10^9))", {0, -kInfinity, {"log: SING error"}}, {0, -21.36977956170192, {}}),
        // An argument beyond the 64-bit range is rounded for the first
        // build's root: overflow. The second build keeps it in 80 bits.
        ROW("HARCSIN(10^200)", {16, 0, {}}, {0, 461.2101657793691, {}}),
        ROW("SIN(1/0)", {16, 0, {}}, {16, 0, {}}),
        ROW("SIN(2^53)", {0, kNaN, {}}, {16, 0, {}}),
        ROW("COS(-(2^53))", {0, kNaN, {}}, {16, 0, {}}),
        ROW("TAN(2^60)", {0, kNaN, {}}, {16, 0, {}}),
        ROW("SEC(2^53)", {0, kNaN, {}}, {16, 0, {}}),
        ROW("SIN(2^53-1)", {0, -0.013949324588032911, {}}, {0, -0.013949324588032911, {}}),
        ROW("RND(10^39)", {16, 0, {}}, {0, 0, {}}),
        // A not-a-number or infinity from an earlier report passes through
        // later functions without a second report.
        ROW("SQR(SQR(-1))", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        ROW("LOG(SQR(-1))", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        // In the second build the inner fault leaves 0 as the argument, and the
        // outer function is still applied to it.
        ROW("EXP(SQR(-1))", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 1, {}}),
        ROW("SIN(SQR(-1))", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        ROW("EXP(LOG(0))", {0, 0, {"log: SING error"}}, {16, 1, {}}),
        ROW("ATN(10^400)", {0, 1.5707963267948966, {"pow: OVERFLOW error"}}, {16, 0, {}}),
        ROW("FIX(SQR(-1))", {0, kNaN, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        ROW("INT(-(10^400))", {0, -kInfinity, {"pow: OVERFLOW error"}}, {16, 0, {}}),
        ROW("SGN(SQR(-1))", {0, -1, {"sqrt: DOMAIN error"}}, {16, 0, {}}),
        // inf + -inf is invalid before the logarithm is reached: the
        // logarithm must keep that flag, so the formula still faults.
        ROW("HARCSIN(-(10^400))", {16, 0, {"pow: OVERFLOW error"}}, {16, 0, {}}),
    };
    return rows;
}

TEST_F(BuiltinsTest, CodesValuesAndReportsOfBothBuilds) {
    for (const CodeRow& row : CodeRows()) {
        TRACE_ROW(row);
        for (const Build build : {Build::First, Build::Second}) {
            const BuildOutcome& expected = build == Build::First ? row.first : row.second;
            const Outcome outcome = Run(build, row.text);
            const std::string context = std::string(row.text) + " in the " + BuildName(build);
            EXPECT_EQ(outcome.code, expected.code) << context;
            EXPECT_TRUE(SameNumber(outcome.value, expected.value))
                << context << ": got " << outcome.value << ", expected " << expected.value;
            EXPECT_EQ(outcome.reports,
                      std::vector<std::string>(expected.reports.begin(), expected.reports.end()))
                << context;
        }
    }
}

// The first build converts the argument before it draws, so a refused
// argument leaves the sequence where it was.
TEST_F(BuiltinsTest, RandomRowDrawsFromTheBuildsSequence) {
    struct Row {
        int line;
        Build build;
        std::vector<std::string_view> texts;
        std::vector<double> values;
        std::vector<int> codes;
    };
    const Row rows[] = {
        ROW(Build::First, {"RND(10^39)", "RND(0)", "RND(7)"}, {0, 346.0 / 32767, 130.0 / 32767},
            {16, 0, 0}),
        ROW(Build::Second, {"RND(10^39)", "RND(0)", "RND(-(10^300))"},
            {0, static_cast<double>(0.031f), static_cast<double>(0.861f)}, {0, 0, 0}),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        for (std::size_t i = 0; i < row.texts.size(); ++i) {
            const Outcome outcome = Run(row.build, row.texts[i]);
            EXPECT_EQ(outcome.value, row.values[i])
                << row.texts[i] << " in the " << BuildName(row.build);
            EXPECT_EQ(outcome.code, row.codes[i])
                << row.texts[i] << " in the " << BuildName(row.build);
        }
    }
}

TEST_F(BuiltinsTest, ClockRowsAtAFixedInstant) {
    struct Row {
        int line;
        LocalTime instant;
        std::string_view text;
        double value;
    };
    constexpr Row kRows[] = {
        ROW({2024, 6, 2, 10, 30, 45, 250}, "WEEKDAY(0)", 1),  // a Sunday
        ROW({2024, 6, 1, 23, 59, 59, 999}, "WEEKDAY(0)", 7),  // a Saturday
        ROW({2024, 2, 29, 23, 59, 59, 999}, "YEAR(0)", 2024),
        ROW({2024, 2, 29, 23, 59, 59, 999}, "MONTH(0)", 2),
        ROW({2024, 2, 29, 23, 59, 59, 999}, "DAY(0)", 29),
        ROW({2024, 2, 29, 23, 59, 59, 999}, "HOUR(0)", 23),
        ROW({2024, 2, 29, 23, 59, 59, 999}, "MINUTE(0)", 59),
        ROW({2024, 2, 29, 23, 59, 59, 999}, "SECOND(0)", 59),
        ROW({1999, 12, 31, 0, 0, 0, 0}, "TIMER(0)", 0),
        ROW({1999, 12, 31, 0, 0, 0, 0}, "HOUR(0)+MINUTE(0)+SECOND(0)", 0),
        ROW({1999, 12, 31, 23, 59, 59, 997}, "TIMER(0)", 86400),
        ROW({1999, 12, 31, 9, 6, 8, 2}, "TIMER(0)", 32768 + 1.0 / 256),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        clock = [instant = row.instant] { return instant; };
        for (const Build build : {Build::First, Build::Second}) {
            const Outcome outcome = Run(build, row.text);
            EXPECT_EQ(outcome.value, row.value) << row.text << " in the " << BuildName(build);
            EXPECT_EQ(outcome.code, 0) << row.text << " in the " << BuildName(build);
        }
    }
}

TEST_F(BuiltinsTest, EachClockRowReadsTheClockAnew) {
    int reads = 0;
    clock = [&reads] {
        ++reads;
        return LocalTime{2024, 6, 2, 10, 30, reads, 0};
    };
    const Outcome outcome = Run(Build::First, "SECOND(0)*100+SECOND(0)");
    EXPECT_EQ(outcome.value, 102);
    EXPECT_EQ(reads, 2);
}

// What a row gives in the first build for x: the value (or the fault
// thrown) and the reports.
struct RowResult {
    std::optional<double> value;
    std::vector<std::string> reports;
};

template <typename Compute>
RowResult RunRow(testing::OwnedEvaluator& evaluator, Compute compute) {
    evaluator.reports.clear();
    RowResult result;
    try {
        result.value = compute(FormulaMaths(evaluator.context));
    } catch (const FloatingPointFault&) {
    }
    result.reports = evaluator.reports;
    return result;
}

// A row that is one function alone takes a shortcut in the first build,
// past the 80-bit value around its formula: it must give the formula's
// rounded value to the bit, or its fault, and the same reports, for every
// kind of argument.
TEST(BuiltinShortcutTest, EachShortcutGivesItsFormulasValueAndReports) {
    std::vector<double> arguments = {0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     0.5,
                                     1e-310,
                                     -1e-310,
                                     std::numeric_limits<double>::min(),
                                     709.78,
                                     709.79,
                                     -745.2,
                                     -708.5,
                                     1e300,
                                     -1e300,
                                     std::numeric_limits<double>::max(),
                                     9007199254740992.0,
                                     9007199254740991.0,
                                     -9007199254740992.0,
                                     kInfinity,
                                     -kInfinity,
                                     kNaN,
                                     -kNaN};
    std::mt19937_64 random(1217);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        arguments.push_back(value);
        arguments.push_back(std::ldexp(static_cast<double>(random() % 2000001) - 1e6, -10));
    }
    testing::OwnedEvaluator evaluator(Build::First);
    int shortcuts = 0;
    for (const Builtin& row : BuiltinTable()) {
        if (row.firstBuild == nullptr) {
            continue;
        }
        ++shortcuts;
        int wrong = 0;
        for (const double x : arguments) {
            const RowResult expected = RunRow(evaluator, [&](const FormulaMaths& maths) {
                return FormulaResult(row.formula(maths, FormulaValue(x)));
            });
            const RowResult got = RunRow(
                evaluator, [&](const FormulaMaths& maths) { return row.firstBuild(maths, x); });
            const bool same =
                expected.value.has_value() == got.value.has_value() &&
                (!expected.value.has_value() || Bits(*expected.value) == Bits(*got.value) ||
                 (std::isnan(*expected.value) && std::isnan(*got.value))) &&
                expected.reports == got.reports;
            if (!same) {
                ADD_FAILURE() << row.name << "(" << x << "): the formula gives "
                              << (expected.value ? std::to_string(*expected.value) : "a fault")
                              << " with " << expected.reports.size() << " reports, the shortcut "
                              << (got.value ? std::to_string(*got.value) : "a fault") << " with "
                              << got.reports.size();
                if (++wrong == 5) {
                    break;
                }
            }
        }
    }
    // ABS, ATN, COS, EXP, LOG, SIN, SQR, TAN, PI, E and ZERO.
    EXPECT_EQ(shortcuts, 11);
}

// The descriptions for people follow the table itself, row for row, and each
// example calls its own name.
TEST(BuiltinNotesTest, OneNoteForEachNameInTheTablesOrder) {
    const auto table = BuiltinTable();
    const auto notes = BuiltinNotes();
    ASSERT_EQ(notes.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(notes[i].name, table[i].name) << "row " << i;
        EXPECT_TRUE(notes[i].example.starts_with(std::string(table[i].name) + "("))
            << notes[i].example;
        EXPECT_FALSE(notes[i].meaning.empty()) << notes[i].name;
    }
}

}  // namespace
}  // namespace evalcalc
