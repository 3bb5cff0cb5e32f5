#pragma once

#include <optional>

#include "eval_window/TfrmEval.h"
#include "platform/Application.h"

namespace evalcalc {

// The main window; empty until it exists and again after the loop ends.
extern TfrmEval* frmEval;

// The evaluator's start-up once the build's own steps are done: the
// application object (into app, so that it outlives a failure and the
// caller's handler can show its box), the title "Eval", the icon, the main
// window and the message loop. Returns the loop's exit code.
int StartEval(std::optional<Application>& app, int& argc, char** argv);

}  // namespace evalcalc
