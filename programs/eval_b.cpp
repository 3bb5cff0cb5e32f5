// eval-b: the evaluator's second build. The sound library is linked; an
// error escaping the start-up reaches the last-chance box and exit code 1.

#include <optional>

#include "platform/PlayWave.h"
#include "platform/StartUp.h"
#include "programs/EvalStartUp.h"
#include "runtime/Build.h"
#include "sound/WaveOut.h"

int main(int argc, char** argv) {
    using namespace evalcalc;
    SetWaveFunctions({&PlaySoundA, &waveOutGetNumDevs});
    std::optional<Application> app;
    return RunWithLastChance([&] { return StartEval(Build::Second, app, argc, argv); });
}
