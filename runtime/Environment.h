#pragma once

#include <cstdint>
#include <string>

#include "runtime/Build.h"
#include "runtime/Clock.h"
#include "runtime/MessageBoxHook.h"
#include "runtime/RuntimeErrors.h"

namespace evalcalc {

// The two random sequences' states; nothing ever seeds them, so a new state
// draws the same values as any other new state.
struct RandomState {
    std::uint32_t firstBuild = 1;
    std::uint32_t secondBuild = 0;
};

// Everything the runtime and the engine read from their surroundings while
// they evaluate: the build a plain Evaluator takes, the decimal separator of
// shown texts, where message boxes and the maths functions' reports go, the
// clock and the random sequences. Nothing of it is process-wide: each thread
// has its own default environment (what the programs and the tests set up
// with SetProgramBuild, SetDecimalSeparator, SetMessageBoxFunction,
// SetRuntimeErrorReporter, SetClockSource), and a library context binds its
// own environment to the thread for the length of one evaluation.
struct Environment {
    Build build = Build::First;
    std::string decimalSeparator = ".";
    // Empty: the box or the report is written to standard error.
    MessageBoxFunction messageBox;
    RuntimeErrorReporter runtimeErrorReporter;
    // Empty: the system clock.
    ClockSource clock;
    RandomState random;
};

// The environment bound to the calling thread, or the thread's default.
Environment& CurrentEnvironment();

// Binds an environment to the calling thread for the life of the binding.
class EnvironmentBinding {
  public:
    explicit EnvironmentBinding(Environment& environment);
    ~EnvironmentBinding();
    EnvironmentBinding(const EnvironmentBinding&) = delete;
    EnvironmentBinding& operator=(const EnvironmentBinding&) = delete;

  private:
    Environment* previous;
};

}  // namespace evalcalc
