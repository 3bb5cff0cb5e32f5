// Hints for the spellings newcomers bring from other calculators: each
// line fails as it did, and the hint names where and what to write instead.

#include <gtest/gtest.h>

#include <evalcalc/evalcalc.hpp>
#include <string>
#include <string_view>

#include "tests/support/TableRow.h"

namespace {

struct Row {
    int line;
    std::string_view text;
    std::size_t column;
    std::string_view hint;
};

TEST(HintTest, NewcomersSpellingsGetWhatToWriteInstead) {
    const Row rows[] = {
        ROW("sqrt(2)", 1, "write SQR(x) for sqrt("),
        ROW("1+ln(2)", 3, "write LOG(x), the natural logarithm for ln("),
        ROW("2*pi", 3, "PI takes its argument in brackets: write PI(0)"),
        ROW("e", 1, "E takes its argument in brackets: write E(0)"),
        ROW("sin 1", 1, "SIN takes its argument in brackets: write SIN(x)"),
        ROW("1e3", 2, "write 1*10^3 for 1e3"),
        ROW("2.5E-4+1", 4, "write 2.5*10^(-4) for 2.5E-4"),
        ROW("2*-3", 3, "a sign after an operator needs brackets: write *(-3) for *-3"),
        ROW("2^-0,5", 3, "a sign after an operator needs brackets: write ^(-0,5) for ^-0,5"),
        ROW("2**3", 2, "write ^ for a power, not **"),
        ROW(".5+1", 1, "a number starts with a digit: write 0.5 for .5"),
        ROW("sqre(4)", 1, "no built-in name sqre; the nearest: SQR"),
        ROW("COSS(1)", 1, "no built-in name COSS; the nearest: COS, COSEC, HCOS"),
        ROW("FOOBAR(1)", 1, "no built-in name FOOBAR"),
        ROW("ätsch", 1, "no built-in name ätsch"),
        ROW("2+ätsch+sqrt(1)", 3, "no built-in name ätsch"),
        ROW("1,5+sqrt(1)", 5, "write SQR(x) for sqrt("),
        ROW("(1+2", 1, "this ( is never closed"),
        ROW("((1+2)*(3", 1, "this ( and 1 more are never closed"),
        ROW("1+2)", 4, "this ) closes no bracket"),
        // A line it recognises nothing in.
        ROW("1..2", 0, ""),
        ROW("", 0, ""),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        const evalcalc::Hint hint = evalcalc::HintFor(row.text);
        EXPECT_EQ(hint.column, row.column);
        EXPECT_EQ(hint.text, row.hint);
        // The line fails whatever its hint says: a hint never stands for an answer.
        if (!row.text.empty()) {
            EXPECT_NE(evalcalc::Context().Evaluate(row.text).code, 0);
        }
    }
}

}  // namespace
