/*
 * Gives the shared window start-up the evaluator's title, icon and window factory.
 */
#include "programs/EvalStartUp.h"

#include "eval_window/TfrmEval.h"
#include "platform/ProgramIcons.h"
#include "programs/WindowStartUp.h"

namespace evalcalc {

int StartEval(Build build, std::optional<Application>& app, int& argc, char** argv) {
    return StartWindowProgram(app, argc, argv, [build] {
        // The icon is made here, inside the callback, because it needs the application object.
        return WindowProgram{"Eval", "evalcalc-eval", EvalIcon(),
                             [build] { return std::make_unique<TfrmEval>(build); }};
    });
}

}  // namespace evalcalc
