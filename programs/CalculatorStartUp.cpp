/*
 * Describes the calculator to the shared window start-up through a callback, run once the
 * application object exists.
 */
#include "programs/CalculatorStartUp.h"

#include "calculator/TfrmCalcu.h"
#include "platform/ProgramIcons.h"
#include "programs/WindowStartUp.h"
#include "runtime/Build.h"

namespace evalcalc {

int StartCalculator(Build build, std::optional<Application>& app, int& argc, char** argv) {
    return StartWindowProgram(app, argc, argv, [build] {
        // The inner lambda copies build because it runs after the outer one returns.
        return WindowProgram{"", "evalcalc-calculator", CalculatorIcon(),
                             [build] { return std::make_unique<TfrmCalcu>(build); }};
    });
}

}  // namespace evalcalc
