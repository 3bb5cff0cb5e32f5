/*
 * Finds the calling thread's environment: the innermost binding, else the thread's own default.
 * Bindings nest through their saved pointers, so they must end in reverse order, on the thread
 * that made them.
 */
#include "runtime/Environment.h"

namespace evalcalc {

namespace {
thread_local Environment threadDefault;
thread_local Environment* bound = nullptr;
}  // namespace

Environment& CurrentEnvironment() {
    return bound != nullptr ? *bound : threadDefault;
}

EnvironmentBinding::EnvironmentBinding(Environment& environment) : previous(bound) {
    bound = &environment;
}

EnvironmentBinding::~EnvironmentBinding() {
    bound = previous;
}

}  // namespace evalcalc
