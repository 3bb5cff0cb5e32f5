#pragma once

#include <evalcalc/types.hpp>
#include <optional>

#include "platform/Application.h"

namespace evalcalc {

// The evaluator's start-up once the build's own steps are done: the title
// "Eval", its icon and its window (StartWindowProgram). Returns the loop's
// exit code.
int StartEval(Build build, std::optional<Application>& app, int& argc, char** argv);

}  // namespace evalcalc
