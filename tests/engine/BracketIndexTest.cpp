// The bracket index against a plain stack of open "("s, on short texts (a
// row per character) and long ones (near distances, and the counts of
// brackets for the rest), and the reduction of a long line against the same
// expression on a short one.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/BracketIndex.h"
#include "engine/Evaluator.h"
#include "runtime/Faults.h"
#include "tests/support/OwnedEvaluator.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

constexpr std::size_t kNoPosition = BracketIndex::kNoPosition;

std::string Repeated(const std::string& unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Characters drawn with the given weights: "(", ")", and a digit.
std::string RandomBrackets(std::size_t length, unsigned open, unsigned close, unsigned other,
                           unsigned seed) {
    std::mt19937 random(seed);
    std::string text(length, '1');
    for (char& c : text) {
        const unsigned pick = random() % (open + close + other);
        c = pick < open ? '(' : pick < open + close ? ')' : '1';
    }
    return text;
}

struct Matches {
    std::vector<std::size_t> closing;  // per character: its ")" for a "(", else kNoPosition
    bool unmatchedClosing = false;
};

Matches PlainMatches(const std::string& text) {
    Matches matches;
    matches.closing.assign(text.size(), kNoPosition);
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            open.push_back(i);
        } else if (text[i] == ')') {
            if (open.empty()) {
                matches.unmatchedClosing = true;
            } else {
                matches.closing[open.back()] = i;
                open.pop_back();
            }
        }
    }
    return matches;
}

struct TextRow {
    int line;
    const char* shape;
    std::function<std::string()> make;
};

// Both sizes of index, every kind of distance: closed within a byte's reach
// or just beyond it, across blocks of 64 characters and groups of them
// (more than 64 x 64 x 64 characters for the third level), never closed,
// closing nothing, and deeper than any stack of recent "("s.
const std::vector<TextRow>& Shapes() {
    static const std::vector<TextRow> rows = {
        ROW("short random", [] { return RandomBrackets(3000, 3, 3, 4, 1); }),
        ROW("short, more open", [] { return RandomBrackets(60'000, 4, 3, 3, 2); }),
        ROW("long random", [] { return RandomBrackets(200'000, 3, 3, 4, 3); }),
        ROW("long, more open", [] { return RandomBrackets(300'000, 4, 3, 3, 4); }),
        ROW("long, more closing", [] { return RandomBrackets(300'000, 3, 4, 3, 5); }),
        ROW("long, sparse brackets", [] { return RandomBrackets(700'000, 1, 1, 200, 6); }),
        ROW("distance 255 and 256",
            [] {
                return Repeated("(" + std::string(254, '1') + ")(" + std::string(255, '1') + ")",
                                300);
            }),
        ROW("nested 300 deep in blocks",
            [] {
                return Repeated(std::string(300, '(') + "1" + std::string(300, ')') + "+", 200);
            }),
        ROW("one bracket round 300,000 characters",
            [] { return "(" + Repeated("(1)+", 75'000) + ")" + Repeated("1", 1000); }),
        ROW("open run", [] { return std::string(100'000, '(') + "1"; }),
        ROW("closing run then open run",
            [] { return std::string(70'000, ')') + std::string(70'000, '('); }),
        ROW("balanced, 150,000 deep",
            [] { return std::string(150'000, '(') + "1" + std::string(150'000, ')'); }),
        ROW("balanced and one more closing",
            [] { return std::string(40'000, '(') + "1" + std::string(40'001, ')') + "(1)"; }),
        ROW("no opening", [] { return Repeated("1)+", 30'000); }),
        ROW("one opening at the end", [] { return Repeated("1+", 40'000) + "(1)"; }),
    };
    return rows;
}

TEST(BracketIndexTest, EveryOpeningFindsItsClosingInTheWholeText) {
    for (const TextRow& row : Shapes()) {
        TRACE_ROW(row);
        const std::string text = row.make();
        const Matches matches = PlainMatches(text);
        BracketIndex index;
        index.Build(text);
        EXPECT_EQ(index.AnyUnmatchedClosing(), matches.unmatchedClosing);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(' && index.ClosingBracket(text, i) != matches.closing[i]) {
                ADD_FAILURE_AT(__FILE__, __LINE__) << row.shape << ": \"(\" at " << i;
                if (++wrong == 5) {
                    break;
                }
            }
        }
    }
}

// A piece finds a ")" only within itself, at its own index.
TEST(BracketIndexTest, APieceFindsTheClosingOnlyWithinItself) {
    std::mt19937 random(7);
    for (const TextRow& row : Shapes()) {
        TRACE_ROW(row);
        const std::string text = row.make();
        const Matches matches = PlainMatches(text);
        BracketIndex index;
        index.Build(text);
        std::vector<std::size_t> openings;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(') {
                openings.push_back(i);
            }
        }
        if (openings.empty()) {
            continue;
        }
        for (int trial = 0; trial < 2000; ++trial) {
            const std::size_t at = openings[random() % openings.size()];
            const std::size_t begin = at - random() % (std::min<std::size_t>(at, 500) + 1);
            const std::size_t end =
                at + 1 +
                random() % (random() % 4 == 0 ? text.size() - at
                                              : std::min<std::size_t>(text.size() - at, 600));
            const std::string_view piece = std::string_view(text).substr(begin, end - begin);
            const std::size_t close = matches.closing[at];
            const std::size_t expected =
                close != kNoPosition && close < end ? close - begin : kNoPosition;
            ASSERT_EQ(index.ClosingBracket(piece, at - begin), expected)
                << row.shape << ": \"(\" at " << at << " in [" << begin << ", " << end << ")";
        }
    }
}

// The same index indexes a long text, a short one and a long one again.
TEST(BracketIndexTest, OneIndexServesLongAndShortTextsInTurn) {
    const std::vector<std::string> texts = {
        RandomBrackets(200'000, 3, 3, 4, 11), "(1)+((2)",
        RandomBrackets(100'000, 4, 3, 3, 12), std::string(5, ')'),
        RandomBrackets(70'000, 1, 1, 1, 13),  Repeated("1+", 50'000)};
    BracketIndex index;
    for (const std::string& text : texts) {
        const Matches matches = PlainMatches(text);
        index.Build(text);
        EXPECT_EQ(index.AnyUnmatchedClosing(), matches.unmatchedClosing) << text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '(') {
                ASSERT_EQ(index.ClosingBracket(text, i), matches.closing[i])
                    << text.size() << " at " << i;
            }
        }
    }
}

struct Reduced {
    bool faulted = false;
    std::uint8_t code = 0;
    double value = 0;
};

Reduced Reduce(testing::OwnedEvaluator& evaluator, const std::string& text) {
    Reduced reduced;
    try {
        reduced.value = evaluator.Evaluate(text);
        reduced.code = evaluator.ErrorCode();
    } catch (const FloatingPointFault&) {
        reduced.faulted = true;
    }
    return reduced;
}

// Random expressions: numbers, names, brackets nested a few deep or far
// beyond a byte's reach, powers, every operator, now and then a stray
// bracket.
std::string RandomExpression(std::mt19937& random, int depth) {
    static const char* const kAtoms[] = {"1",     "2.5",    "0",      "1E3",    "7", "0.1",
                                         "PI(0)", "SQR(2)", "SIN(1)", "LOG(0)", "X", ""};
    static const char kOperators[] = {'+', '-', '*', '/', '^'};
    std::string text;
    const unsigned terms = 1 + random() % 4;
    for (unsigned term = 0; term < terms; ++term) {
        if (term > 0 || random() % 4 == 0) {
            text += kOperators[random() % sizeof kOperators];
        }
        const unsigned kind = random() % 10;
        if (kind < 3 && depth < 40) {
            text += "(" + RandomExpression(random, depth + 1) + ")";
        } else if (kind == 3 && depth < 40) {
            text += "ABS(" + RandomExpression(random, depth + 1) + ")";
        } else if (kind == 4 && depth < 3) {
            // Closed more than 255 characters on.
            text += "(" + Repeated("1+", 150 + random() % 100) +
                    RandomExpression(random, depth + 1) + ")";
        } else if (kind == 5 && random() % 20 == 0) {
            text += random() % 2 == 0 ? "(" : ")";
        } else {
            text += kAtoms[random() % (sizeof kAtoms / sizeof kAtoms[0])];
        }
    }
    return text;
}

// "+0" at the end changes no code and no number but the sign of a zero, and
// takes the line past the short index; only after a text that ends a term
// and leaves no "(" open, which would take it in.
TEST(BracketIndexTest, ALongLineReducesAsItsExpressionAlone) {
    const std::string padding = Repeated("+0", 40'000);
    std::mt19937 random(2027);
    for (const Build build : {Build::First, Build::Second}) {
        testing::OwnedEvaluator alone(build);
        testing::OwnedEvaluator padded(build);
        for (int compared = 0; compared < 400;) {
            const std::string text = RandomExpression(random, 0);
            const Matches matches = PlainMatches(text);
            bool unclosed = false;
            for (std::size_t i = 0; i < text.size(); ++i) {
                unclosed = unclosed || (text[i] == '(' && matches.closing[i] == kNoPosition);
            }
            if (text.empty() || unclosed ||
                !(std::isdigit(static_cast<unsigned char>(text.back())) || text.back() == ')')) {
                continue;
            }
            ++compared;
            const Reduced expected = Reduce(alone, text);
            const Reduced got = Reduce(padded, text + padding);
            SCOPED_TRACE(text);
            EXPECT_EQ(got.faulted, expected.faulted);
            EXPECT_EQ(got.code, expected.code);
            if (!expected.faulted) {
                EXPECT_TRUE(got.value == expected.value ||
                            (std::isnan(got.value) && std::isnan(expected.value)))
                    << got.value << " against " << expected.value;
            }
        }
    }
}

}  // namespace
}  // namespace evalcalc
