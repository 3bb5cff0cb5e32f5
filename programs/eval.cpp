// eval: the evaluator's first build. It binds the sound functions by name
// before anything else, shows the maths run time's error boxes, and shows an
// error escaping the start-up in the error box before ending with 0.

#include <optional>

#include "platform/MessageBoxes.h"
#include "platform/PlayWave.h"
#include "platform/StartUp.h"
#include "programs/EvalStartUp.h"
#include "runtime/Build.h"

int main(int argc, char** argv) {
    using namespace evalcalc;
    LoadWaveFunctions();
    InstallRuntimeErrorBox();
    std::optional<Application> app;
    return RunGuardedStartUp([&] { return StartEval(Build::First, app, argc, argv); });
}
