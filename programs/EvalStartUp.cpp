#include "programs/EvalStartUp.h"

#include "eval_window/TfrmEval.h"
#include "platform/ProgramIcons.h"
#include "programs/WindowStartUp.h"

namespace evalcalc {

int StartEval(std::optional<Application>& app, int& argc, char** argv) {
    return StartWindowProgram(app, argc, argv, [] {
        return WindowProgram{"Eval", EvalIcon(), [] { return std::make_unique<TfrmEval>(); }};
    });
}

}  // namespace evalcalc
