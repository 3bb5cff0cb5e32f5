#pragma once

#include <QIcon>

namespace evalcalc {

// The icon of both calculator programs, for the application and its window.
QIcon CalculatorIcon();

}  // namespace evalcalc
