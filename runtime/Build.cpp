/*
 * Reads and replaces the build held in the calling thread's current environment.
 */
#include "runtime/Build.h"

#include "runtime/Environment.h"

namespace evalcalc {

Build ProgramBuild() { return CurrentEnvironment().build; }
void SetProgramBuild(Build build) { CurrentEnvironment().build = build; }

}  // namespace evalcalc
