#include "platform/ProgramIcons.h"

namespace evalcalc {

QIcon EvalIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/evalcalc-eval-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/evalcalc-eval-16.png"), QSize(16, 16));
    return icon;
}

QIcon CalculatorIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/evalcalc-calculator-32.png"), QSize(32, 32));
    return icon;
}

}  // namespace evalcalc
