#include "runtime/Build.h"

namespace evalcalc {

namespace {
Build programBuild = Build::First;
}

Build ProgramBuild() { return programBuild; }
void SetProgramBuild(Build build) { programBuild = build; }

}  // namespace evalcalc
