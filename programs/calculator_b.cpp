// calculator-b: the calculator's second build. An error escaping the start-up
// reaches the last-chance box and exit code 1.

#include <optional>

#include "platform/StartUp.h"
#include "programs/CalculatorStartUp.h"
#include "runtime/Build.h"

int main(int argc, char** argv) {
    using namespace evalcalc;
    std::optional<Application> app;
    return RunWithLastChance([&] { return StartCalculator(Build::Second, app, argc, argv); });
}
