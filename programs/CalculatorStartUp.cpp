#include "programs/CalculatorStartUp.h"

#include "calculator/TfrmCalcu.h"
#include "platform/ProgramIcons.h"
#include "programs/WindowStartUp.h"
#include "runtime/Build.h"

namespace evalcalc {

int StartCalculator(std::optional<Application>& app, int& argc, char** argv) {
    return StartWindowProgram(app, argc, argv, [] {
        return WindowProgram{"", CalculatorIcon(),
                             [] { return std::make_unique<TfrmCalcu>(ProgramBuild()); }};
    });
}

}  // namespace evalcalc
