/*
 * Pins the clock and date functions to exact values. The fixture holds one replaceable time
 * source: a test either fixes it to a chosen instant or leaves it empty, and then passes it to the
 * function under test. Encoding and decoding take their input straight from table rows and need no
 * source. Expected numbers are compared with plain equality, so a change in rounding shows up as a
 * failure.
 */
#include <gtest/gtest.h>

#include "runtime/Clock.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

class ClockTest : public ::testing::Test {
  protected:
    // The lambda keeps its own copy of the instant, so the source stays valid after the call
    // returns and gives the same time on each read.
    void FixClock(LocalTime instant) {
        clock = [instant] { return instant; };
    }

    ClockSource clock;
};

// The float rounding of the seconds: steps of 1/512 s just below 09:06:08,
// 1/256 s from there, 1/128 s from 18:12:16, and 86400 from 23:59:59.997.
TEST_F(ClockTest, SecondsSinceMidnightRoundToFloat) {
    struct Row {
        int line;
        int hour, minute, second, millisecond;
        double seconds;
    };
    // At 23:59:59.997 the neighbours are 86399.9921875 and 86400, with the midpoint near
    // 86399.9961, so .997 goes up to 86400 while .996 stays below.
    constexpr Row kRows[] = {
        ROW(0, 0, 0, 0, 0),
        ROW(0, 0, 0, 1, 0.0010000000474974513),
        ROW(9, 6, 7, 999, 32767.998046875),
        ROW(9, 6, 8, 0, 32768),
        ROW(9, 6, 8, 1, 32768),
        ROW(9, 6, 8, 2, 32768.00390625),
        ROW(9, 6, 8, 5, 32768.00390625),
        ROW(9, 6, 8, 6, 32768.0078125),
        ROW(18, 12, 16, 5, 65536.0078125),
        ROW(23, 59, 59, 996, 86399.9921875),
        ROW(23, 59, 59, 997, 86400),
        ROW(23, 59, 59, 999, 86400),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        FixClock({2024, 6, 2, row.hour, row.minute, row.second, row.millisecond});
        EXPECT_EQ(SecondsSinceMidnight(clock), row.seconds)
            << row.hour << ":" << row.minute << ":" << row.second << "." << row.millisecond;
    }
}

TEST_F(ClockTest, EncodedDatesCountDaysFrom18991230) {
    struct Row {
        int line;
        LocalTime time;
        double value;
    };
    // The time is a share of 24 hours, 18:00 being 0.75. On negative days it is subtracted: 06:00
    // on day -1 is -1.25, not -0.75.
    constexpr Row kRows[] = {
        ROW({1899, 12, 30, 0, 0, 0, 0}, 0),
        ROW({1899, 12, 30, 6, 0, 0, 0}, 0.25),
        ROW({1900, 1, 1, 12, 0, 0, 0}, 2.5),
        ROW({2000, 1, 1, 0, 0, 0, 0}, 36526),
        ROW({2024, 6, 2, 18, 0, 0, 0}, 45445.75),
        // Before day 0 the fraction still counts forward from midnight.
        ROW({1899, 12, 29, 6, 0, 0, 0}, -1.25),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        EXPECT_EQ(EncodeDateTime(row.time).value, row.value)
            << row.time.year << "-" << row.time.month << "-" << row.time.day;
    }
}

TEST_F(ClockTest, DecodedPartsOfADateTime) {
    struct Row {
        int line;
        double value;
        int year, month, day, weekday, hour, minute, second;
    };
    // Weekdays run from 1 for Sunday to 7 for Saturday. The row at 23:59:59.999 must still show
    // second 59, while 1.9999999999, under 9 microseconds short of midnight, must move the date
    // and the time together. The rows -693593 and 2958465.5 lie on the first day of year 1 and the
    // last of year 9999.
    constexpr Row kRows[] = {
        ROW(0, 1899, 12, 30, 7, 0, 0, 0),
        ROW(1, 1899, 12, 31, 1, 0, 0, 0),
        ROW(2.5, 1900, 1, 1, 2, 12, 0, 0),
        ROW(36526, 2000, 1, 1, 7, 0, 0, 0),
        ROW(45351 + 86399999 / 86400000.0, 2024, 2, 29, 5, 23, 59, 59),
        ROW(45445.75, 2024, 6, 2, 1, 18, 0, 0),
        ROW(45444, 2024, 6, 1, 7, 0, 0, 0),
        ROW(-1.25, 1899, 12, 29, 6, 6, 0, 0),
        // A fraction that rounds to a whole day is the next day's midnight.
        ROW(1.9999999999, 1900, 1, 1, 2, 0, 0, 0),
        ROW(-693593, 1, 1, 1, 2, 0, 0, 0),
        ROW(2958465.5, 9999, 12, 31, 6, 12, 0, 0),
    };
    for (const Row& row : kRows) {
        TRACE_ROW(row);
        const DateTime date{row.value};
        EXPECT_EQ(YearOfDate(date), row.year) << row.value;
        EXPECT_EQ(MonthOfDate(date), row.month) << row.value;
        EXPECT_EQ(DayOfDate(date), row.day) << row.value;
        EXPECT_EQ(DayOfWeek(date), row.weekday) << row.value;
        EXPECT_EQ(HourOfTime(date), row.hour) << row.value;
        EXPECT_EQ(MinuteOfTime(date), row.minute) << row.value;
        EXPECT_EQ(SecondOfTime(date), row.second) << row.value;
    }
}

TEST_F(ClockTest, TheCurrentDateAndTimeOfDayComeFromTheClock) {
    FixClock({2024, 6, 2, 18, 0, 0, 0});
    EXPECT_EQ(CurrentDateTime(clock).value, 45445.75);
    EXPECT_EQ(CurrentTimeOfDay(clock).value, 0.75);
}

// Without a source the system clock answers: two reads a moment apart lie
// within a day of each other and in the range a date may hold.
TEST_F(ClockTest, TheSystemClockAnswersWhenNoSourceIsGiven) {
    const double now = CurrentDateTime(clock).value;
    EXPECT_GT(now, EncodeDateTime({2020, 1, 1}).value);
    EXPECT_LT(now, EncodeDateTime({9999, 12, 31}).value);
    const double seconds = SecondsSinceMidnight(clock);
    EXPECT_GE(seconds, 0);
    // The bound includes 86400 because the last milliseconds of a day round up to it.
    EXPECT_LE(seconds, 86400);
}

}  // namespace
}  // namespace evalcalc
