/*
 * Turns an exception escaping start-up into a message box and a fixed exit code; otherwise the
 * callable's own code is returned.
 */
#include "platform/StartUp.h"

#include <exception>

#include "platform/MessageBoxes.h"
#include "runtime/Faults.h"

namespace evalcalc {

int RunGuardedStartUp(const std::function<int()>& startUp) {
    try {
        return startUp();
    } catch (const PlatformError& error) {
        ShowErrorBox(error.what());
    } catch (...) {
        ShowErrorBox("");
    }
    return 0;
}

int RunWithLastChance(const std::function<int()>& startUp) {
    try {
        return startUp();
    } catch (...) {
        // The exception must be captured inside this handler, while it is still current.
        ShowLastChanceBox(std::current_exception());
    }
    return 1;
}

}  // namespace evalcalc
