#pragma once

#include <cstdint>

#include "runtime/Build.h"

namespace evalcalc {

// The two builds' pseudo-random sequences' states. Nothing ever seeds them,
// so a new state draws the same values as any other new state.
struct RandomState {
    std::uint32_t firstBuild = 1;
    std::uint32_t secondBuild = 0;
};

// The next value of the build's pseudo-random sequence, drawn from state.
//   First build: values k / 32767 with k in 0..32767, from 0 to 1 inclusive;
//     the first three are 346/32767, 130/32767 and 10982/32767.
//   Second build: values k / 1000 with k in 0..999, rounded to the nearest
//     32-bit float; the first three are 0, 0.031 and 0.861 in that rounding.
double RandomFraction(Build build, RandomState& state);

}  // namespace evalcalc
