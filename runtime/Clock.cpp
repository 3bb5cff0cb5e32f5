#include "runtime/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "runtime/Extended.h"
#include "runtime/Faults.h"

namespace evalcalc {

namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// 1899-12-30, day 0 of a date-time value, counted from 1970-01-01.
constexpr std::int64_t kDaysBefore1970 = 25'569;
// 0001-01-01 and 9999-12-31: the dates a value may hold.
constexpr double kFirstDay = -693'593;
constexpr double kLastDay = 2'958'466;

struct DayAndTime {
    std::int64_t day;
    std::int64_t millisecond;
};

// The time part of a negative value counts forward from midnight too, so
// the split takes the whole part toward zero and the fraction's magnitude.
// A fraction that rounds to a whole day belongs to the next day away from
// zero: 1.9999999999 is day 2 at 00:00:00.000.
DayAndTime Split(DateTime date) {
    if (!(date.value > kFirstDay - 1 && date.value < kLastDay)) {
        throw RangeError();
    }
    const double whole = std::trunc(date.value);
    DayAndTime split{static_cast<std::int64_t>(whole),
                     std::llround(std::fabs(date.value - whole) * kMillisecondsPerDay)};
    if (split.millisecond == kMillisecondsPerDay) {
        split.millisecond = 0;
        split.day += date.value < 0 ? -1 : 1;
    }
    return split;
}

std::chrono::year_month_day CalendarDate(DateTime date) {
    using namespace std::chrono;
    return year_month_day{sys_days{days{Split(date).day - kDaysBefore1970}}};
}

LocalTime SystemLocalTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
#if defined(_WIN32)
    // Windows' reentrant form, with its arguments the other way round.
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(((sinceEpoch % 1000) + 1000) % 1000)};
}

LocalTime ReadClock(const ClockSource& source) {
    return source ? source() : SystemLocalTime();
}

double TimeFraction(const LocalTime& time) {
    const std::int64_t milliseconds =
        ((time.hour * 60LL + time.minute) * 60 + time.second) * 1000 + time.millisecond;
    return static_cast<double>(milliseconds) / kMillisecondsPerDay;
}

}  // namespace

DateTime EncodeDateTime(const LocalTime& time) {
    using namespace std::chrono;
    const sys_days date = year{time.year} / month{static_cast<unsigned>(time.month)} /
                          day{static_cast<unsigned>(time.day)};
    const auto dayNumber = static_cast<double>(date.time_since_epoch().count() + kDaysBefore1970);
    const double fraction = TimeFraction(time);
    return DateTime{dayNumber < 0 ? dayNumber - fraction : dayNumber + fraction};
}

int YearOfDate(DateTime date) {
    return static_cast<int>(CalendarDate(date).year());
}

int MonthOfDate(DateTime date) {
    return static_cast<int>(static_cast<unsigned>(CalendarDate(date).month()));
}

int DayOfDate(DateTime date) {
    return static_cast<int>(static_cast<unsigned>(CalendarDate(date).day()));
}

// Day 0, 1899-12-30, was a Saturday.
int DayOfWeek(DateTime date) {
    const std::int64_t fromSunday = ((Split(date).day + 6) % 7 + 7) % 7;
    return static_cast<int>(fromSunday) + 1;
}

int HourOfTime(DateTime time) {
    return static_cast<int>(Split(time).millisecond / 3'600'000);
}

int MinuteOfTime(DateTime time) {
    return static_cast<int>(Split(time).millisecond / 60'000 % 60);
}

int SecondOfTime(DateTime time) {
    return static_cast<int>(Split(time).millisecond / 1000 % 60);
}

DateTime CurrentDateTime(const ClockSource& clock) {
    return EncodeDateTime(ReadClock(clock));
}

DateTime CurrentTimeOfDay(const ClockSource& clock) {
    return DateTime{TimeFraction(ReadClock(clock))};
}

// The fraction of a day is multiplied out in 80 bits and rounded once to a
// 32-bit float: at 23:59:59.997 the 86399.997 seconds lie nearer to 86400
// than to the float below it, 86399.9921875.
double SecondsSinceMidnight(const ClockSource& clock) {
    const Extended seconds = Extended(CurrentTimeOfDay(clock).value) * Extended(86400);
    return extended::ToFloat(seconds);
}

}  // namespace evalcalc
