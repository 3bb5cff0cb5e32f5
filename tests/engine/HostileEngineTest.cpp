// Texts no user would type, fed to the engine in both builds: each ends in
// the code and number that the reduction's rules give, without a crash, a
// hang or an exhausted stack.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <evalcalc/evalcalc.hpp>
#include <functional>
#include <limits>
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

constexpr Build kBothBuilds[] = {Build::First, Build::Second};
constexpr std::size_t kSixteenMegabytes = 16u << 20;

using testing::BuildName;

std::string Repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text.append(piece);
    }
    return text;
}

std::string Nested(std::string_view open, std::string_view inner, std::size_t depth) {
    return Repeated(open, depth) + std::string(inner) + std::string(depth, ')');
}

// Bytes from a fixed seed: std::mt19937's sequence is the same everywhere.
std::string RandomText(std::size_t size, std::string_view alphabet, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string text(size, '\0');
    for (char& c : text) {
        const std::uint32_t draw = generator();
        c = alphabet.empty() ? static_cast<char>(draw & 0xFF) : alphabet[draw % alphabet.size()];
    }
    return text;
}

// Keeps the first builds' runtime-error reports (0^0 in a line of "^")
// off standard error.

struct HostileRow {
    int line;
    const char* what;
    std::function<std::string()> text;
    int code;
    double value;
};

// Through the engine library's public interface, which collects the
// reports into the outcome.
void CheckRows(const std::vector<HostileRow>& rows) {
    for (const HostileRow& row : rows) {
        TRACE_ROW(row);
        const std::string text = row.text();
        for (const Build build : kBothBuilds) {
            SCOPED_TRACE(std::string(row.what) + ", " + BuildName(build));
            Context context(build);
            const Outcome outcome = context.Evaluate(text);
            EXPECT_FALSE(outcome.faultEscaped);
            EXPECT_EQ(outcome.code, row.code);
            // An outcome that is not a number has none; the reduction's
            // partial value stays inside the engine.
            if (row.code == errNone) {
                EXPECT_EQ(outcome.value, row.value);
            } else {
                EXPECT_TRUE(std::isnan(outcome.value));
            }
        }
    }
}

TEST(HostileInputTest, SixteenMegabyteFlatSum) {
    // "1" and 8,388,607 times "+1": 16 MB exactly.
    const std::size_t terms = kSixteenMegabytes / 2;
    CheckRows({
        ROW(
            "flat sum of ones", [&] { return "1" + Repeated("+1", terms - 1); }, 0,
            static_cast<double>(terms)),
    });
}

TEST(HostileInputTest, SixteenMegabyteTexts) {
    const double infinity = std::numeric_limits<double>::infinity();
    CheckRows({
        ROW(
            "one number of 16 MB digits reads beyond the range",
            [] { return std::string(kSixteenMegabytes, '7'); }, 0, infinity),
        ROW(
            "one name of 16 MB", [] { return std::string(kSixteenMegabytes, 'A') + "(1)"; },
            errSyntax, 0),
        ROW(
            "spaces only", [] { return std::string(kSixteenMegabytes, ' '); }, errSyntax, 0),
        ROW(
            "unclosed brackets only", [] { return std::string(kSixteenMegabytes, '('); }, errSyntax,
            0),
        ROW(
            "closing brackets only", [] { return std::string(kSixteenMegabytes, ')'); }, errBracket,
            0),
    });
}

// Each row worked out from the rules. "+": the factor takes the sign as its
// operator and finds no operand (code 2); every later product then returns 0
// at once. "^": the factor finds no operand on either side (code 2 twice),
// raises 0 to 0, which is 1, and keeps text over (code 2). "/": the first
// factor fails with the operator "/", and the product divides 0 by its 0.
TEST(HostileInputTest, LinesOfOnlyOperators) {
    const std::size_t length = 1u << 20;
    CheckRows({
        ROW(
            "+", [&] { return std::string(length, '+'); }, errSyntax, 0),
        ROW(
            "-", [&] { return std::string(length, '-'); }, errSyntax, 0),
        ROW(
            "*", [&] { return std::string(length, '*'); }, errSyntax, 0),
        ROW(
            "/", [&] { return std::string(length, '/'); }, errFault, 0),
        ROW(
            "^", [&] { return std::string(length, '^'); }, errSyntax, 1),
        ROW(
            "+-*/^ repeated", [&] { return Repeated("+-*/^", length / 5); }, errSyntax, 0),
        ROW(
            "^*/-+ repeated", [&] { return Repeated("^*/-+", length / 5); }, errSyntax, 1),
    });
}

TEST(HostileInputTest, DeepNestingStopsWithASyntaxError) {
    const std::size_t depth = 100'000;
    CheckRows({
        ROW(
            "brackets", [&] { return Nested("(", "1", depth); }, errSyntax, 0),
        ROW(
            "calls of a known name", [&] { return Nested("ABS(", "1", depth); }, errSyntax, 0),
        ROW(
            "calls of an unknown name", [&] { return Nested("FOO(", "1", depth); }, errSyntax, 0),
        ROW(
            "signed brackets", [&] { return Nested("-(", "1", depth); }, errSyntax, 0),
        ROW(
            "brackets and calls", [&] { return Nested("(ABS(", "1", depth / 2) + ")"; }, errSyntax,
            0),
        ROW(
            "products of brackets", [&] { return Nested("2*(", "1", depth); }, errSyntax, 0),
        ROW(
            "unclosed calls", [&] { return Repeated("ABS(", depth) + "1"; }, errSyntax, 0),
        ROW(
            "deep brackets then a term", [&] { return Nested("(", "1", depth) + "+1"; }, errSyntax,
            0),
    });
}

// The limit sets code 2 like any other finding, and every factor that is
// already under way finishes its power. In 2^(2^(…2^(1)…)) the innermost
// factor that is still read gets the exponent 0 and gives 1; above it come
// 2, 4, 16, 65536, and then 2^65536, which overflows: in the first build the
// power reports it once and every factor above gives infinity (code 2
// stays); in the second build the overflow is a fault (code 16), its factor
// gives 0, and the climb starts again from 2^0.
TEST(HostileInputTest, PowersAboveTheNestingLimitStillRun) {
    const std::string text = Nested("2^(", "1", 100'000);
    testing::OwnedEvaluator first(Build::First);
    const std::vector<std::string>& reports = first.reports;
    EXPECT_EQ(first.Evaluate(text), std::numeric_limits<double>::infinity());
    EXPECT_EQ(first.ErrorCode(), errSyntax);
    EXPECT_EQ(reports, std::vector<std::string>{"pow: OVERFLOW error"});

    // Levels 0 to kMaxNesting each hold one factor; the one at the limit gives 1.
    constexpr double kClimb[] = {1, 2, 4, 16, 65536, 0};
    testing::OwnedEvaluator second(Build::Second);
    EXPECT_EQ(second.Evaluate(text), kClimb[Evaluator::kMaxNesting % 6]);
    EXPECT_EQ(second.ErrorCode(), errFault);
}

// NUL is a character like any other: it does not end the text, and inside a
// name it makes the name unknown. 8-bit letters are upper-cased and are no
// name of the table.
TEST(HostileInputTest, NulAndEightBitCharacters) {
    using namespace std::string_literals;
    CheckRows({
        ROW(
            "NUL alone", [] { return "\0"s; }, errSignOrBracket, 0),
        ROW(
            "NUL after a number", [] { return "1\0"s; }, errSignOrBracket, 0),
        ROW(
            "NUL as the last term", [] { return "1+\0"s; }, errSignOrBracket, 1),
        ROW(
            "NUL before a term", [] { return "\0+1"s; }, errSignOrBracket, 0),
        ROW(
            "NUL inside a number", [] { return "1\0002"s; }, errSignOrBracket, 0),
        ROW(
            "NUL inside a name", [] { return "AB\0S(1)"s; }, errSyntax, 0),
        ROW(
            "NUL before the bracket of a name", [] { return "ABS\0(1)"s; }, errSyntax, 0),
        ROW(
            "NUL inside a bracket", [] { return "(\0)"s; }, errSignOrBracket, 0),
        ROW(
            "1 MB of NUL", [] { return std::string(1u << 20, '\0'); }, errSyntax, 0),
        ROW(
            "a Latin-1 letter as a name", [] { return "\xE9(1)"s; }, errSyntax, 0),
        ROW(
            "y with diaeresis, not upper-cased", [] { return "\xFF"s; }, errSignOrBracket, 0),
        ROW(
            "8-bit bytes after a number", [] { return "2\x80\x81"s; }, errSyntax, 0),
        ROW(
            "every byte from 128 to 255",
            [] {
                std::string text;
                for (int code = 128; code < 256; ++code) {
                    text.push_back(static_cast<char>(code));
                }
                return text;
            },
            errSyntax, 0),
    });
}

std::uint64_t Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Random bytes have no answer worked out in advance: the evaluation must end
// with one of the codes, or with a fault of the platform's error family, and
// evaluating the same text again must give the same.
TEST(HostileInputTest, SixteenMegabytesOfRandomBytes) {
    struct Blob {
        int line;
        const char* what;
        std::string text;
    };
    const std::vector<Blob> blobs = {
        ROW("any byte", RandomText(kSixteenMegabytes, "", 20240601)),
        ROW("the characters of expressions",
            RandomText(kSixteenMegabytes, "0123456789.,+-*/^()ABSINPE ", 20240602)),
    };
    for (const Blob& blob : blobs) {
        TRACE_ROW(blob);
        const std::string& text = blob.text;
        for (const Build build : kBothBuilds) {
            SCOPED_TRACE(std::string(blob.what) + ", " + BuildName(build));
            testing::OwnedEvaluator evaluator(build);
            struct Outcome {
                bool faulted = false;
                int code = 0;
                std::uint64_t value = 0;
            } outcomes[2];
            for (Outcome& outcome : outcomes) {
                try {
                    outcome.value = Bits(evaluator.Evaluate(text));
                } catch (const PlatformError&) {
                    outcome.faulted = true;
                }
                outcome.code = evaluator.ErrorCode();
                EXPECT_TRUE(outcome.code == errNone || outcome.code == errSyntax ||
                            outcome.code == errSignOrBracket || outcome.code == errBracket ||
                            outcome.code == errFault)
                    << outcome.code;
            }
            EXPECT_EQ(outcomes[0].faulted, outcomes[1].faulted);
            EXPECT_EQ(outcomes[0].code, outcomes[1].code);
            EXPECT_EQ(outcomes[0].value, outcomes[1].value);
        }
    }
}

}  // namespace
}  // namespace evalcalc
