#pragma once

#include "runtime/Build.h"

namespace evalcalc {

// The next value of the build's pseudo-random sequence. Nothing ever seeds
// it, so every process draws the same sequence; each build has its own state,
// which lives in the calling thread's environment.
//   First build: values k / 32767 with k in 0..32767, from 0 to 1 inclusive;
//     the first three are 346/32767, 130/32767 and 10982/32767.
//   Second build: values k / 1000 with k in 0..999, rounded to the nearest
//     32-bit float; the first three are 0, 0.031 and 0.861 in that rounding.
double RandomFraction(Build build);

// Puts both sequences back to their start, as in a new environment.
void ResetRandomSequences();

}  // namespace evalcalc
