#pragma once

#include <QIcon>

namespace evalcalc {

// The programs' icons for the application and its window, drawn from the
// same pictures as the desktop's icons, in sixteen colours: the evaluator's
// in two sizes (32 x 32 and 16 x 16), the calculator's in one (32 x 32).
QIcon EvalIcon();
QIcon CalculatorIcon();

}  // namespace evalcalc
