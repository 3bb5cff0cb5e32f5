// calculator: the calculator's first build. It shows the maths run time's
// error boxes, and shows an error escaping the start-up in the error box
// before ending with 0.

#include <optional>

#include "platform/MessageBoxes.h"
#include "platform/StartUp.h"
#include "programs/CalculatorStartUp.h"
#include "runtime/Build.h"

int main(int argc, char** argv) {
    using namespace evalcalc;
    InstallRuntimeErrorBox();
    std::optional<Application> app;
    return RunGuardedStartUp([&] { return StartCalculator(Build::First, app, argc, argv); });
}
