#pragma once

#include <cstdint>
#include <evalcalc/types.hpp>
#include <functional>

namespace evalcalc {

// A date-time value: the whole part counts days since 1899-12-30, the
// fraction is the time of day (0.25 is 06:00). Before that day the whole part
// is negative and the fraction still counts forward from midnight:
// -1.25 is 1899-12-29 06:00.
struct DateTime {
    double value = 0;
};

DateTime EncodeDateTime(const LocalTime& time);

int YearOfDate(DateTime date);
int MonthOfDate(DateTime date);
int DayOfDate(DateTime date);
// 1 = Sunday, 2 = Monday, ..., 7 = Saturday.
int DayOfWeek(DateTime date);
int HourOfTime(DateTime time);
int MinuteOfTime(DateTime time);
// The whole second: milliseconds are dropped, not rounded.
int SecondOfTime(DateTime time);

// LocalTime and ClockSource come with the library's types. Every read asks
// the source anew; an empty source reads the system clock in the local time
// zone. Tests give a fixed instant.

// The current local date and time.
DateTime CurrentDateTime(const ClockSource& clock);
// The current local time of day alone: a value in [0, 1).
DateTime CurrentTimeOfDay(const ClockSource& clock);

// The current time of day in seconds, rounded to the nearest 32-bit float:
// 0 at midnight, 86400 from 23:59:59.997 on, in steps of 1/256 s from
// 09:06:08 (32768 s) and of 1/128 s from 18:12:16 (65536 s).
double SecondsSinceMidnight(const ClockSource& clock);

}  // namespace evalcalc
