/*
 * Checks the pseudo-random fractions of both builds against fixed opening values, then against the
 * range and step size of each build. Draws go through one fixture helper that advances a shared
 * state, so the expected values depend on the order of the calls. GoogleTest builds a new fixture
 * for each test, so every test starts from a default state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/Random.h"
#include "tests/support/Recorders.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

class RandomTest : public ::testing::Test {
  protected:
    double Draw(Build build) { return RandomFraction(build, state); }

    RandomState state;
};

TEST_F(RandomTest, FirstThreeValuesOfEachBuild) {
    struct Row {
        int line;
        Build build;
        double values[3];
    };
    const Row rows[] = {
        ROW(Build::First, {346.0 / 32767, 130.0 / 32767, 10982.0 / 32767}),
        ROW(Build::Second, {0, static_cast<double>(0.031f), static_cast<double>(0.861f)}),
    };
    for (const Row& row : rows) {
        TRACE_ROW(row);
        // Starts each row at the beginning of its sequence, whatever the row before it drew.
        state = RandomState{};
        for (const double expected : row.values) {
            EXPECT_EQ(Draw(row.build), expected) << testing::BuildName(row.build);
        }
    }
    // The first draw, 0, is discarded; the second is 0.031f widened to double, spelled out here
    // without a float cast.
    state = RandomState{};
    static_cast<void>(Draw(Build::Second));
    EXPECT_EQ(Draw(Build::Second), 0.030999999493360519);
}

// Alternating the builds must give the same values as drawing from each alone: 346 then 130 over
// 32767, and 0 then 0.031f.
TEST_F(RandomTest, EachBuildKeepsItsOwnSequence) {
    EXPECT_EQ(Draw(Build::First), 346.0 / 32767);
    EXPECT_EQ(Draw(Build::Second), 0);
    EXPECT_EQ(Draw(Build::First), 130.0 / 32767);
    EXPECT_EQ(Draw(Build::Second), static_cast<double>(0.031f));
}

// Over many draws every value is a step of the build's grid and none lies
// beyond its bound; the first build reaches both 0 and 1.
TEST_F(RandomTest, ValuesStayOnTheGridAndWithinTheBounds) {
    constexpr int kDraws = 200000;
    double lowest = 1;
    double highest = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double value = Draw(Build::First);
        const double steps = value * 32767;
        ASSERT_GE(value, 0) << "draw " << i;
        ASSERT_LE(value, 1) << "draw " << i;
        // The tolerance absorbs the rounding of the division and of the multiplication back.
        ASSERT_NEAR(steps, std::round(steps), 1e-9) << "draw " << i;
        lowest = std::fmin(lowest, value);
        highest = std::fmax(highest, value);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 1);

    double secondHighest = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double value = Draw(Build::Second);
        const double thousandths = std::round(value * 1000);
        ASSERT_GE(value, 0) << "draw " << i;
        ASSERT_LE(thousandths, 999) << "draw " << i;
        // Exact equality holds only if the value passed through float: 31 thousandths must equal
        // 0.031f widened, not the double 0.031.
        ASSERT_EQ(value, static_cast<double>(static_cast<float>(thousandths / 1000)))
            << "draw " << i;
        secondHighest = std::fmax(secondHighest, value);
    }
    EXPECT_EQ(secondHighest, static_cast<double>(0.999f));
}

}  // namespace
}  // namespace evalcalc
