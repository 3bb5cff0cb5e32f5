#include "platform/ProgramIcons.h"

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace evalcalc {

namespace {

// The sizes desktop/ renders for the windows and the icon theme alike.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Each picture is read by Qt's own PNG reader, without detection: an icon
// added by file name (or any image read with detection on, even with its
// format named) makes Qt load every image format plugin (SVG, GIF, ICO,
// JPEG) to ask which one reads it, several milliseconds of the start-up for
// pictures whose format is known.
QIcon IconInEverySize(const QString& picture) {
    QIcon icon;
    for (const int size : kIconSizes) {
        QImageReader reader(QStringLiteral(":/icons/evalcalc-%1-%2.png").arg(picture).arg(size),
                            "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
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
