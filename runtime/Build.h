#pragma once

#include <evalcalc/types.hpp>

namespace evalcalc {

// The programs ship in two builds from one source (Build, in the library's
// types). Each program fixes its build once at start; code that behaves
// differently takes the build as a value, so one test binary can run both
// builds over the same tables. The program's build is part of the calling
// thread's environment.
Build ProgramBuild();
void SetProgramBuild(Build build);

}  // namespace evalcalc
