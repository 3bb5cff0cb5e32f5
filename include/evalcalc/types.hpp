#pragma once

// The few value types that the library's interface shares with the engine
// inside it. Kept apart from evalcalc.hpp so that the engine can use them
// without seeing the interface.

#include <functional>

namespace evalcalc {

// The programs ship in two builds from one source; the build decides number
// reading, the maths functions' reports or faults, and the random sequence.
enum class Build { First, Second };

enum class BoxIcon { Error, Warning, Information };

// A local calendar time as a clock reads it, to the millisecond.
struct LocalTime {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Where the date and time functions read the local time; asked anew on every
// read. An empty source reads the system clock in the local time zone.
using ClockSource = std::function<LocalTime()>;

}  // namespace evalcalc
