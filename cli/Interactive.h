#pragma once

#include <string>

#include "cli/Answers.h"
#include "cli/CliOptions.h"

namespace evalcalc::cli {

// Where the interactive history lives: $XDG_STATE_HOME/evalcalc/history,
// or ~/.local/state/evalcalc/history.
std::string HistoryPath();

// Asks for lines with a prompt, line editing, history and completion of the
// built-in names until Ctrl+D, "quit" or "exit", and answers each through
// the writer. Returns false when standard input could not be read (after
// saying so on standard error).
bool RunInteractive(LineEvaluator& evaluator, AnswerWriter& writer, const Options& options,
                    const std::string& banner);

}  // namespace evalcalc::cli
