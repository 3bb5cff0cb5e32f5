#pragma once

namespace evalcalc {

// The programs ship in two builds from one source. Each program fixes its
// build once at start; code that behaves differently takes the build as a
// value, so one test binary can run both builds over the same tables.
enum class Build { First, Second };

Build ProgramBuild();
void SetProgramBuild(Build build);

}  // namespace evalcalc
