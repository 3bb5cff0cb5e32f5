#pragma once

#include <optional>

#include "calculator/TfrmCalcu.h"
#include "platform/Application.h"

namespace evalcalc {

// The main window; empty until it exists and again after the loop ends.
extern TfrmCalcu* frmCalcu;

// The calculator's start-up once the build's own steps are done: the
// application object (into app, so that it outlives a failure and the
// caller's handler can show its box) with the default title from the program
// file's name, the version, the icon, the main window in the program's build
// and the message loop. Returns the loop's exit code.
int StartCalculator(std::optional<Application>& app, int& argc, char** argv);

}  // namespace evalcalc
