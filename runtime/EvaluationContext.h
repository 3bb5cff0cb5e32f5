#pragma once

#include <string>

#include "runtime/Build.h"
#include "runtime/Clock.h"
#include "runtime/Random.h"
#include "runtime/RuntimeErrors.h"

namespace evalcalc {

// Everything an evaluation reads from its surroundings: the build, the
// decimal separator of shown texts, the clock, the random sequences and
// where the maths functions' reports go. It is handed down every call that
// needs a part of it; nothing of it lives in global or thread-bound state,
// so contexts never see each other, on any thread or platform.
struct EvaluationContext {
    Build build = Build::First;
    std::string decimalSeparator = ".";
    // Empty: the system clock in the local time zone.
    ClockSource clock;
    RandomState random;
    ReportSink reports;
};

}  // namespace evalcalc
