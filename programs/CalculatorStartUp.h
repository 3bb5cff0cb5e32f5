#pragma once

#include <evalcalc/types.hpp>
#include <optional>

#include "platform/Application.h"

namespace evalcalc {

// The calculator's start-up once the build's own steps are done: the default
// title from the program file's name, its icon and its window in the
// program's build (StartWindowProgram). Returns the loop's exit code.
int StartCalculator(Build build, std::optional<Application>& app, int& argc, char** argv);

}  // namespace evalcalc
