#pragma once

#include <QIcon>

namespace evalcalc {

// The programs' icons for the application and its window, drawn from the
// same pictures as the desktop's icons, in sixteen colours, each in the icon
// theme's sizes from 16 x 16 up to 128 x 128 (the theme alone has 256 too).
QIcon EvalIcon();
QIcon CalculatorIcon();

}  // namespace evalcalc
