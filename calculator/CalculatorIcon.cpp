/*
 * Wraps the compiled-in XPM image; QPixmap needs the application object first.
 */
#include "calculator/CalculatorIcon.h"

#include <QPixmap>

#include "calculator/CalculatorIcon.xpm"

namespace evalcalc {

QIcon CalculatorIcon() {
    return QIcon(QPixmap(kCalculatorIcon));
}

}  // namespace evalcalc
