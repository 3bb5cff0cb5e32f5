#include "platform/ProgramIcons.h"

#include <QString>

namespace evalcalc {

namespace {

// The sizes desktop/ renders for the windows and the icon theme alike.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QIcon IconInEverySize(const QString& picture) {
    QIcon icon;
    for (const int size : kIconSizes) {
        icon.addFile(QStringLiteral(":/icons/evalcalc-%1-%2.png").arg(picture).arg(size),
                     QSize(size, size));
    }
    return icon;
}

}  // namespace

QIcon EvalIcon() {
    return IconInEverySize(QStringLiteral("eval"));
}

QIcon CalculatorIcon() {
    return IconInEverySize(QStringLiteral("calculator"));
}

}  // namespace evalcalc
