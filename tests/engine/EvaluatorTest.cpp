// The reduction's results and final codes, in both builds. Rows that differ
// between the builds say so in their own columns.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/Evaluator.h"
#include "runtime/Faults.h"
#include "tests/support/OwnedEvaluator.h"
#include "tests/support/Recorders.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

// Tests that loop over this array demand the same result of both builds; tests that name one build
// check that one only.
constexpr Build kBothBuilds[] = {Build::First, Build::Second};

using testing::BuildName;

// The ROW macro supplies line, so the tables list just the fields after it.
struct Row {
    int line;
    const char* text;
    // The final code expected from both builds alike.
    int code;
    // The returned number, where the row states one.
    std::optional<double> value;
};

// The tables run through the engine library's public interface, as its
// clients see the engine.
void CheckRows(const std::vector<Row>& rows) {
    // Each row is evaluated twice: through Context for the outcome a client sees, and through the
    // engine itself for the number it keeps beside an error code. Both objects are new for each
    // row, so no row depends on the one before.
    for (const Build build : kBothBuilds) {
        for (const Row& row : rows) {
            Context context(build);
            const Outcome outcome = context.Evaluate(row.text);
            TRACE_ROW(row);
            SCOPED_TRACE(std::string("text \"") + row.text + "\", " + BuildName(build));
            // Rows whose fault leaves the evaluator do not belong in these tables: the direct call
            // to the engine below would throw out of the test.
            EXPECT_FALSE(outcome.faultEscaped);
            EXPECT_EQ(outcome.code, row.code);
            // An outcome with an error code shows no number; the number the
            // reduction kept is the engine's own.
            testing::OwnedEvaluator engine(build);
            const double kept = engine.Evaluate(row.text);
            // For "5+" the outcome shows no number, so the stated 5 is compared with the engine's.
            // An error row that states none compares kept with itself, which fails only for NaN; a
            // row without an error code would be held to the engine's number.
            EXPECT_EQ(row.code == errNone ? outcome.value : kept, row.value.value_or(kept));
            if (row.code != errNone) {
                EXPECT_TRUE(std::isnan(outcome.value));
            }
            // An error code replaces the number's text altogether, and for errFault the expected
            // text is empty.
            EXPECT_EQ(outcome.text, row.code == errNone ? FormatNumber(outcome.value)
                                                        : std::string(ErrorTextFor(row.code)));
        }
    }
}

// Numbers are compared exactly, so 0.1+0.2 must give the same double as the sum in C++. A missing
// first operand counts as zero: "*5" and "/5" give 0. The power binds tighter than a leading
// minus, so "-2^2" is -4 while "(-2)^2" is 4.
TEST(ReductionTest, ValuesOfTypedExpressions) {
    CheckRows({
        ROW("1+2+3+4+(1*2*3^(3-1)/18-1/2)", 0, 10.5),
        ROW("2+3*4", 0, 14),
        ROW("2*3+4*5", 0, 26),
        ROW("8/2/2", 0, 2),
        ROW("100/10/10", 0, 1),
        ROW("2-3-4", 0, -5),
        ROW("10/4", 0, 2.5),
        ROW("2^2*3", 0, 12),
        ROW("3*2^2", 0, 12),
        ROW("2^10", 0, 1024),
        ROW("-2^2", 0, -4),
        ROW("(-2)^2", 0, 4),
        ROW("(-2)^3", 0, -8),
        ROW("-(-2)", 0, 2),
        ROW("9-(-1)", 0, 10),
        ROW("-(2+3)", 0, -5),
        ROW("(2^3)^2", 0, 64),
        ROW("2^(3^2)", 0, 512),
        ROW("2*(-3)", 0, -6),
        ROW("2^(-2)", 0, 0.25),
        ROW("2^0.5", 0, 1.4142135623730951),
        ROW("*5", 0, 0),
        ROW("/5", 0, 0),
        ROW("+5", 0, 5),
        ROW("1,5+1.5", 0, 3),
        ROW("5.", 0, 5),
        ROW("1,", 0, 1),
        ROW("(((1)))", 0, 1),
        ROW("2 + 3", 0, 5),
        ROW("1.5", 0, 1.5),
        ROW("1,5", 0, 1.5),
        ROW("0.1+0.2", 0, 0.1 + 0.2),
        ROW("123456789012345678901234567890", 0, 123456789012345678901234567890.0),
    });
}

// Near neighbours end in different codes, so a change in the order of the checks shows here: "(2"
// is errSignOrBracket but "(1+2" is errSyntax. Some rows also pin the number kept: "2^3^2" stops
// at 2^3 = 8, and "4/2^3^2" at 4/8 = 0.5. A division with nothing readable after it, as in "5/" or
// "1/X", ends as a fault like "1/0".
TEST(ReductionTest, FinalCodesOfMalformedTexts) {
    CheckRows({
        ROW("2)", errBracket, std::nullopt),
        ROW("(2))", errBracket, std::nullopt),
        ROW("1+2)", errBracket, std::nullopt),
        ROW("(2", errSignOrBracket, std::nullopt),
        ROW("((2)", errSignOrBracket, std::nullopt),
        ROW("3*(2", errSignOrBracket, std::nullopt),
        ROW("SIN(1", errSignOrBracket, std::nullopt),
        ROW("2^(3", errSyntax, 1),
        ROW("(1+2", errSyntax, std::nullopt),
        ROW("1.2.3", errSignOrBracket, std::nullopt),
        ROW("1,2,", errSignOrBracket, std::nullopt),
        ROW("2^1.2.3", errSyntax, std::nullopt),
        ROW("2(3)", errSyntax, std::nullopt),
        ROW("(2)3", errSignOrBracket, std::nullopt),
        ROW("X", errSignOrBracket, std::nullopt),
        ROW("SIN0", errSyntax, std::nullopt),
        ROW("FOO(1)", errSyntax, 0),
        ROW("&H10", errSyntax, std::nullopt),
        ROW("5+", errSyntax, 5),
        ROW("5*", errSyntax, std::nullopt),
        ROW("2^3^2", errSyntax, 8),
        ROW("", errSyntax, 0),
        ROW("   ", errSyntax, 0),
        ROW("2*-3", errSyntax, std::nullopt),
        ROW("-2*-2", errSyntax, std::nullopt),
        ROW("5--3", errSyntax, std::nullopt),
        ROW("2^-2", errSyntax, std::nullopt),
        ROW(".5", errSignOrBracket, std::nullopt),
        ROW("1E5", errSignOrBracket, std::nullopt),
        ROW("PI", errSyntax, 0),
        ROW("1*X", errSignOrBracket, std::nullopt),
        ROW("2*3X/4", errSignOrBracket, std::nullopt),
        ROW("4/2^3^2", errSyntax, 0.5),
        ROW("1/0", errFault, std::nullopt),
        ROW("0/0", errFault, std::nullopt),
        ROW("1/(1-1)", errFault, std::nullopt),
        ROW("5/", errFault, std::nullopt),
        ROW("1/X", errFault, std::nullopt),
        ROW("4/2^3^2*5", errFault, std::nullopt),
        ROW("10^308*10", errFault, std::nullopt),
        ROW("(10^308+10^308)", errFault, std::nullopt),
        ROW("\t1", errSignOrBracket, std::nullopt),
    });
}

// The first build reports a bad power and goes on with a number, mostly without an error code; the
// second gives no report and sets errFault where it refuses the power.
TEST(ReductionTest, PowerEdgesDifferBetweenTheBuilds) {
    struct PowerRow {
        int line;
        // A std::string, unlike the text of Row, because some texts are put together at run time.
        std::string text;
        int firstCode;
        double firstValue;
        // The reports in order, joined with "|"; null means that none is expected.
        const char* firstReport;
        // The second build is checked for its code and for silence, not for its number.
        int secondCode;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string kInfiniteLiteral(400, '9');
    // In "(10^400-10^400)" each power reports its own overflow and gives infinity; infinity minus
    // infinity then faults inside the bracket, so even the first build ends with errFault and 0.
    // "10^(0-400)" underflows to 0 quietly in both builds.
    const PowerRow rows[] = {
        ROW("10^400", 0, infinity, "pow: OVERFLOW error", errFault),
        ROW("0^0", 0, 1, "pow: DOMAIN error", 0),
        ROW("0^(0-1)", 0, infinity, "pow: DOMAIN error", errFault),
        ROW("(0-2)^0.5", 0, std::numeric_limits<double>::quiet_NaN(), "pow: DOMAIN error",
            errFault),
        ROW("10^(0-400)", 0, 0, nullptr, 0),
        ROW("(10^400-10^400)", errFault, 0, "pow: OVERFLOW error|pow: OVERFLOW error", errFault),
        // A literal of more than 309 digits reads as infinity, where IEEE's
        // pow answers quietly; both builds still refuse these powers.
        ROW("(0-" + kInfiniteLiteral + ")^0.5", 0, std::numeric_limits<double>::quiet_NaN(),
            "pow: DOMAIN error", errFault),
        ROW("(0-" + kInfiniteLiteral + ")^(0-0.5)", 0, std::numeric_limits<double>::quiet_NaN(),
            "pow: DOMAIN error", errFault),
        ROW("0^(0-" + kInfiniteLiteral + ")", 0, infinity, "pow: DOMAIN error", errFault),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.text);
        {
            // A new evaluator for each row and build, so reports holds only what this text caused.
            testing::OwnedEvaluator evaluator(Build::First);
            const double result = evaluator.Evaluate(row.text);
            EXPECT_EQ(evaluator.ErrorCode(), row.firstCode);
            // NaN equals nothing, itself included, so it needs a check of its own.
            if (std::isnan(row.firstValue)) {
                EXPECT_TRUE(std::isnan(result));
            } else {
                EXPECT_EQ(result, row.firstValue);
            }
            std::string joined;
            for (const auto& text : evaluator.reports) {
                joined += (joined.empty() ? "" : "|") + text;
            }
            // A null report is turned into "" first, since a std::string must not be compared with
            // a null pointer.
            EXPECT_EQ(joined, row.firstReport ? row.firstReport : "");
        }
        {
            testing::OwnedEvaluator evaluator(Build::Second);
            evaluator.Evaluate(row.text);
            EXPECT_EQ(evaluator.ErrorCode(), row.secondCode);
            EXPECT_TRUE(evaluator.reports.empty());
        }
    }
}

// eval-cli's prompt takes a line that begins with ":" for a command of its
// own; no such text may be an expression, whatever follows the colon.
TEST(ReductionTest, ATextThatBeginsWithAColonIsNeverANumber) {
    struct ColonRow {
        int line;
        const char* text;
    };
    // Behind the colon stand texts that alone would give a number, a report, a fault or an
    // overflow of the outermost sum, so none of these paths may hide the error that the colon
    // causes.
    const std::vector<ColonRow> rows = {
        ROW(":"),
        ROW(":help"),
        ROW(":HELP SQR"),
        ROW("  :1"),
        ROW(":1+1"),
        ROW(":(1)"),
        ROW(":(10^308)+10^308+10^308"),
        ROW(":+10^308+10^308"),
        ROW(":-1"),
        ROW(":2^"),
        ROW(":PI(0)"),
        ROW(":RND(0)"),
        ROW(":SQR(-1)"),
        ROW(":1/0"),
        ROW(":10^400"),
        ROW(":)"),
        ROW(":(1"),
        ROW(":,5"),
        ROW(":.5"),
        ROW(": 1"),
        ROW(":\t1"),
    };
    for (const Build build : kBothBuilds) {
        for (const ColonRow& row : rows) {
            TRACE_ROW(row);
            SCOPED_TRACE(std::string("text \"") + row.text + "\", " + BuildName(build));
            Context context(build);
            const Outcome outcome = context.Evaluate(row.text);
            // Which error code comes out is left open; only the absence of a number is promised.
            EXPECT_NE(outcome.code, errNone);
            EXPECT_TRUE(std::isnan(outcome.value));
        }
    }
}

// The same sum inside brackets ends as errFault in the table above; without them the exception
// reaches the caller. It leaves the evaluator half updated: the expression is the new one, the
// value is still that of the last finished evaluation, and the code is 0.
TEST(ReductionTest, OverflowOfTheOutermostSumLeavesEvaluateAsAFault) {
    for (const Build build : kBothBuilds) {
        SCOPED_TRACE(BuildName(build));
        testing::OwnedEvaluator evaluator(build);
        // Gives the evaluator a known value, to show that the throwing call does not replace it.
        evaluator.Evaluate("7");
        EXPECT_THROW(evaluator.Evaluate("10^308+10^308"), FloatOverflowError);
        EXPECT_EQ(evaluator.Expression(), "10^308+10^308");
        EXPECT_EQ(evaluator.Value(), 7);
        EXPECT_EQ(evaluator.ErrorCode(), 0);
        try {
            // EXPECT_THROW above already demands the exception; this second run reads its message,
            // through the base type PlatformError.
            evaluator.Evaluate("10^308+10^308");
        } catch (const PlatformError& fault) {
            EXPECT_STREQ(fault.what(), "Floating point overflow");
        }
    }
}

TEST(ReductionTest, AFaultKeepsTheCodeSetBeforeIt) {
    // The bracket of the second term sets code 2 while its product is under
    // way; that product still returns 8E307, and adding it overflows.
    testing::OwnedEvaluator evaluator(Build::Second);
    // 1E308 + 8E307 is 1.8E308, just above the largest double of about 1.797E308. The "(5+)" sets
    // the code, and its factor 0 keeps it out of the sum.
    EXPECT_THROW(evaluator.Evaluate("10^308+(8*10^307+(5+)*0)"), FloatOverflowError);
    EXPECT_EQ(evaluator.ErrorCode(), errSyntax);
}

TEST(ReductionTest, EachEvaluationStartsFromCodeZero) {
    // One evaluator serves both texts on purpose: the errSyntax left by "5+" must be gone after
    // "5".
    testing::OwnedEvaluator evaluator(Build::First);
    EXPECT_EQ(evaluator.Evaluate("5+"), 5);
    EXPECT_EQ(evaluator.ErrorCode(), errSyntax);
    EXPECT_EQ(evaluator.Evaluate("5"), 5);
    EXPECT_EQ(evaluator.ErrorCode(), 0);
}

TEST(ReductionTest, ReadsNumbersTheSameInEveryLocale) {
    // The separator handed to the evaluator must not affect reading: point and comma both work in
    // one text, even when the separator is neither and two bytes long. 3.75 is exact in binary, so
    // plain equality will do.
    for (const char* separator : {".", ",", "\xC2\xB7"}) {
        for (const Build build : kBothBuilds) {
            testing::OwnedEvaluator evaluator(build, separator);
            EXPECT_EQ(evaluator.Evaluate("1.5+2,25"), 3.75) << separator;
        }
    }
}

TEST(ReductionTest, NestingUpToTheLimitEvaluates) {
    // The limit is inclusive: exactly kMaxNesting brackets still evaluate, and one more is refused
    // in DeeperNestingIsASyntaxError.
    const int depth = Evaluator::kMaxNesting;
    const std::string brackets = std::string(depth, '(') + "1+2" + std::string(depth, ')');
    for (const Build build : kBothBuilds) {
        testing::OwnedEvaluator evaluator(build);
        EXPECT_EQ(evaluator.Evaluate(brackets), 3);
        EXPECT_EQ(evaluator.ErrorCode(), 0);
    }
}

TEST(ReductionTest, NestedCallsUpToTheLimitEvaluate) {
    std::string calls;
    for (int i = 0; i < Evaluator::kMaxNesting; ++i) {
        calls += "abs(";
    }
    // The innermost 0-2 is -2; the first abs makes it 2 and the others leave it so. A wrong sign
    // would mean that a call was skipped.
    const std::string within = calls + "0-2" + std::string(Evaluator::kMaxNesting, ')');
    // One call more than the limit gives 0 and errSyntax, the same end as too many plain brackets.
    const std::string beyond = "abs(" + within + ")";
    for (const Build build : kBothBuilds) {
        testing::OwnedEvaluator evaluator(build);
        EXPECT_EQ(evaluator.Evaluate(within), 2);
        EXPECT_EQ(evaluator.ErrorCode(), 0);
        EXPECT_EQ(evaluator.Evaluate(beyond), 0);
        EXPECT_EQ(evaluator.ErrorCode(), errSyntax);
    }
}

TEST(ReductionTest, DeeperNestingIsASyntaxError) {
    // One level over the limit, and a depth far beyond it, which must end as an ordinary error too
    // and not exhaust the call stack.
    for (const int depth : {Evaluator::kMaxNesting + 1, 100'000}) {
        const std::string brackets = std::string(depth, '(') + "1" + std::string(depth, ')');
        testing::OwnedEvaluator evaluator(Build::First);
        EXPECT_EQ(evaluator.Evaluate(brackets), 0);
        EXPECT_EQ(evaluator.ErrorCode(), errSyntax) << depth;
    }
}

TEST(ReductionTest, ManyUnclosedBracketsDoNotTurnIntoAnotherCode) {
    testing::OwnedEvaluator evaluator(Build::First);
    // 40,000 is more than a signed 16-bit counter holds, and the 70,000 below more than an
    // unsigned one, so a bracket count that wrapped could change the code. A short "(2" gives
    // errSignOrBracket, but here the depth is over the limit and errSyntax wins.
    evaluator.Evaluate(std::string(40'000, '(') + "1");
    EXPECT_EQ(evaluator.ErrorCode(), errSyntax);
    evaluator.Evaluate(std::string(70'000, ')'));
    EXPECT_EQ(evaluator.ErrorCode(), errBracket);
}

TEST(ReductionTest, LongFlatSumsEvaluate) {
    std::string text = "1";
    // The nesting limit must not count terms: 200,000 additions to the first 1 give 200,001.
    for (int i = 0; i < 200'000; ++i) {
        text += "+1";
    }
    testing::OwnedEvaluator evaluator(Build::First);
    EXPECT_EQ(evaluator.Evaluate(text), 200'001);
    EXPECT_EQ(evaluator.ErrorCode(), 0);
}

// A term that is only a number is read without being cut into factors.
// Followed by "*1" it goes through the factors again and must end exactly
// the same: same code, same bits, same fault.
struct ReductionEnd {
    // After a fault, code and bits stay 0, so two faulted ends compare equal whatever code the
    // evaluator held.
    bool faulted = false;
    std::uint8_t code = 0;
    // The number's bit pattern and not a double, because == on doubles takes 0 and -0 as equal and
    // no NaN as equal to itself.
    std::uint64_t bits = 0;

    bool operator==(const ReductionEnd&) const = default;
};

ReductionEnd Reduce(Build build, const std::string& text) {
    testing::OwnedEvaluator evaluator(build);
    ReductionEnd end;
    try {
        const double value = evaluator.Evaluate(text);
        std::memcpy(&end.bits, &value, sizeof end.bits);
        end.code = evaluator.ErrorCode();
    } catch (const FloatingPointFault&) {
        // Only floating point faults count as an end; an exception of another type leaves Reduce
        // and fails the test.
        end.faulted = true;
    }
    return end;
}

// Each "+" or "-" term of a flat sum, and of each bracket's sum, gets "*1".
std::string WithFactorOne(const std::string& text) {
    // Worked through, "(1+2)-(3.5-4)" becomes "(1*1+2*1)*1-(3.5*1-4*1)*1".
    std::string result;
    for (const char c : text) {
        if (c == '+' || c == '-' || c == ')') {
            // A sign at the start or just after "(" has no term before it, so "-0" becomes "-0*1"
            // and not "*1-0*1".
            if (!result.empty() && result.back() != '(') {
                result += "*1";
            }
        }
        result += c;
    }
    // The last term has no sign after it and gets its factor here, even when it is empty: "7-"
    // becomes "7*1-*1".
    return result + "*1";
}

TEST(ReductionTest, ANumberTermEndsAsItWouldAmongFactors) {
    // Chosen cases: zeros of either sign, numbers that end in a point or hold too many, a missing
    // last term, and literals beyond the range of a double.
    std::vector<std::string> texts = {
        "1",
        "-0",
        "0-0",
        "-0-0",
        "1.",
        "-1.",
        "+5",
        "000.5+00",
        "1.5.5+2",
        "1+.5",
        "1.2.3+4",
        "7-",
        "-" + std::string(400, '9'),
        std::string(309, '9') + "+" + std::string(309, '9'),
        "12345678901234567890.123456789+1",
        "(1+2)-(3.5-4)",
        "2*(0.1+0.2)+0.3",
    };
    // A fixed seed makes the same texts in every run, so a failure can be repeated.
    std::mt19937 random(20261216);
    // Gives 0 to count - 1; count must not be 0.
    const auto pick = [&random](unsigned count) { return static_cast<unsigned>(random() % count); };
    const auto digits = [&](unsigned count) {
        std::string text;
        for (unsigned i = 0; i < count; ++i) {
            text += static_cast<char>('0' + pick(10));
        }
        return text;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // One to eight terms; the bound is drawn once, at the start of the loop.
        for (unsigned term = 0, terms = 1 + pick(8); term < terms; ++term) {
            // 0 means no sign, which only the first term may have; later terms turn it into "+",
            // or two numbers would run together.
            const unsigned sign = pick(3);
            if (sign > 0 || term > 0) {
                text += sign == 2 ? '-' : '+';
            }
            const bool bracket = pick(6) == 0;
            text += bracket ? "(" : "";
            // Usually 1 to 20 digits, but one draw in ten allows up to 330, enough to pass the
            // largest double and reach infinities and faults.
            text += digits(1 + pick(pick(10) == 0 ? 330 : 20));
            if (pick(2) == 0) {
                // The fraction may have no digits at all, which gives numbers such as "12.".
                text += '.' + digits(pick(20));
            }
            // A bracket always gets a second term, as in "(12.5-307)", so that it holds a sum of
            // its own.
            text += bracket ? "-" + digits(1 + pick(5)) + ")" : "";
        }
        texts.push_back(text);
    }
    for (const Build build : kBothBuilds) {
        for (const std::string& text : texts) {
            const ReductionEnd alone = Reduce(build, text);
            // Both forms run in the same build, each in a new evaluator, so they can differ only
            // by the path the terms take.
            const ReductionEnd amongFactors = Reduce(build, WithFactorOne(text));
            EXPECT_EQ(alone, amongFactors)
                << text << " and " << WithFactorOne(text) << ", " << BuildName(build);
        }
    }
}

TEST(EvaluateTest, PrepareRemovesSpacesUpperCasesAndTurnsPointsIntoCommas) {
    EXPECT_EQ(Evaluator::Prepare("sin(1.5) + 2"), "SIN(1,5)+2");
    // Only the space character is removed; a tab stays and later makes the text an error, as the
    // row "\t1" shows.
    EXPECT_EQ(Evaluator::Prepare("a\tb"), "A\tB");
    EXPECT_EQ(Evaluator::Prepare("\xE9t\xE9"), "\xC9T\xC9");
    EXPECT_EQ(Evaluator::Prepare(std::string(100'000, ' ')), "");
    EXPECT_EQ(Evaluator::ReplaceAll("a..b.", ".", ","), "a,,b,");
    // The search goes on behind each replacement: "aa" becomes "a" and the last "a" is left, which
    // gives "aa". Searching the result again would shrink it to "a".
    EXPECT_EQ(Evaluator::ReplaceAll("aaa", "aa", "a"), "aa");
    EXPECT_EQ(Evaluator::RemoveSpaces(" 1 2 "), "12");
}

// Every byte value at every place of a word and across words, and random
// lines of the characters the preparation treats apart, against the rule
// applied one character at a time.
TEST(EvaluateTest, PrepareTreatsEveryByteAsOneCharacterAtATimeWould) {
    const auto oneByOne = [](std::string_view text) {
        std::string prepared;
        for (const char c : text) {
            // Where plain char is signed, bytes from 0x80 up are negative and would fail the
            // comparisons with 0xE0.
            const auto code = static_cast<unsigned char>(c);
            if (c == ' ') {
                continue;
            }
            // In the upper half, 0xE0 to 0xFE are small letters whose capitals lie 0x20 lower, so
            // 0xE9 becomes 0xC9. 0xF7 is the division sign in that range and stays, as does 0xFF
            // outside it.
            const bool lower =
                (code >= 'a' && code <= 'z') || (code >= 0xE0 && code <= 0xFE && code != 0xF7);
            prepared += c == '.' ? ',' : lower ? static_cast<char>(code - 0x20) : c;
        }
        return prepared;
    };
    for (int code = 0; code < 256; ++code) {
        // Twenty characters are two words of eight and four left over, so each byte value is tried
        // in whole words and in the remainder.
        for (std::size_t at = 0; at < 20; ++at) {
            std::string text(20, 'q');
            text[at] = static_cast<char>(code);
            ASSERT_EQ(Evaluator::Prepare(text), oneByOne(text)) << code << " at " << at;
        }
    }
    // Holds the characters just outside each range beside those at its ends: "`" and "{" around
    // the small letters, "@" and "[" around the capitals, 0xDF and 0xFF around the upper small
    // letters.
    const std::string alphabet = " .,azAZ`{@[09(-*/^\xDF\xE0\xF7\xFE\xFF\x7F\x1F";
    std::mt19937 random(7);
    for (int line = 0; line < 20'000; ++line) {
        // Lengths run from 0 to 39, so empty lines and those shorter than a word occur too.
        std::string text(random() % 40, ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        ASSERT_EQ(Evaluator::Prepare(text), oneByOne(text)) << text;
    }
}

TEST(EvaluateTest, EveryCodeHasItsText) {
    EXPECT_EQ(ErrorTextFor(errNone), "");
    EXPECT_EQ(ErrorTextFor(errDecimalSeparator), "Error: Wrong decimal separator placement!");
    EXPECT_EQ(ErrorTextFor(errSyntax), "Error: Wrong syntax!");
    EXPECT_EQ(ErrorTextFor(errSignOrBracket), "Error: Wrong sign or bracket placement!");
    EXPECT_EQ(ErrorTextFor(errBracket), "Error: Wrong bracket placement!");
    // A fault has no text of its own, and neither has an unknown code such as 3, so an empty text
    // does not mean success; only the code tells.
    EXPECT_EQ(ErrorTextFor(errFault), "");
    EXPECT_EQ(ErrorTextFor(3), "");
}

// The library makes the result and error boxes from each outcome, after the
// maths reports of the evaluation.
TEST(EvaluateTest, NonSilentEvaluateShowsItsBox) {
    for (const char* separator : {".", ","}) {
        Context context(Settings{Build::First, separator, {}, {}});
        std::vector<Box> boxes;
        // Four texts make five boxes: "SQR(-1)" gives the maths report first and then a result box
        // with NAN, since the first build goes on after a report.
        for (const char* text : {"1+2+3+4+(1*2*3^(3-1)/18-1/2)", "2)", "1/0", "SQR(-1)"}) {
            const Outcome outcome = context.Evaluate(text, false);
            boxes.insert(boxes.end(), outcome.boxes.begin(), outcome.boxes.end());
        }
        EXPECT_EQ(context.Evaluate("1").boxes.size(), 0u) << "a silent evaluation shows none";
        // Must stop the test on a mismatch, because the loop below runs over boxes and would read
        // past the end of expected.
        ASSERT_EQ(boxes.size(), 5u);
        const std::string result = std::string("Result: 10") + separator + "5";
        // The result takes the separator from the settings, though the text was typed with
        // neither. "1/0" still gets its error box, with an empty text.
        const Box expected[] = {
            {BoxKind::Result, "Eval Result", result, BoxIcon::Warning},
            {BoxKind::Error, "Eval Error", "Error: Wrong bracket placement!", BoxIcon::Error},
            {BoxKind::Error, "Eval Error", "", BoxIcon::Error},
            {BoxKind::RuntimeError, "", "sqrt: DOMAIN error", BoxIcon::Error},
            {BoxKind::Result, "Eval Result", "Result: NAN", BoxIcon::Warning},
        };
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(boxes[i].kind, expected[i].kind);
            EXPECT_EQ(boxes[i].caption, expected[i].caption);
            EXPECT_EQ(boxes[i].text, expected[i].text);
            EXPECT_EQ(boxes[i].icon, expected[i].icon);
        }
    }
}

}  // namespace
}  // namespace evalcalc
