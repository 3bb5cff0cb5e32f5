#include <gtest/gtest.h>

#include "engine/Evaluator.h"

namespace evalcalc {
namespace {

TEST(EvaluatorTest, DefaultTextGivesTenAndAHalf) {
    Evaluator evaluator(Build::First);
    EXPECT_EQ(evaluator.Evaluate("1+2+3+4+(1*2*3^(3-1)/18-1/2)", true), 10.5);
    EXPECT_EQ(evaluator.ErrorCode(), 0);
}

}  // namespace
}  // namespace evalcalc
