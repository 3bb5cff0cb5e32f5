#pragma once

#include <evalcalc/types.hpp>

// The programs ship in two builds from one source (Build, in the library's
// types). Code that behaves differently takes the build as a value, from the
// evaluation context or the window that holds it, so one test binary can run
// both builds over the same tables.
