#pragma once

#include "runtime/Build.h"

namespace evalcalc {

// base raised to exponent, as a 64-bit result. The first build refuses
// 0^0, 0^negative and a negative base with a fractional exponent ("pow:
// DOMAIN error", then 1, +infinity or not-a-number) and an out-of-range
// result ("pow: OVERFLOW error", then +infinity) through the runtime-error
// reporter; the second build faults in those cases (0^0 is 1 there).
double Power(double base, double exponent, Build build);

}  // namespace evalcalc
