#include "platform/ProgramIcons.h"

#include <QImageReader>
#include <QPixmap>

namespace evalcalc {

namespace {

// Read by Qt's own PNG reader, without detection: an icon added by file name
// (or any image read with detection on, even with its format named) makes Qt
// load every image format plugin (SVG, GIF, ICO, JPEG) to ask which one reads
// it, several milliseconds of the start-up for pictures whose format is known.
void AddPicture(QIcon& icon, const char* path) {
    QImageReader reader(QString::fromLatin1(path), "png");
    reader.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(reader.read()));
}

}  // namespace

QIcon EvalIcon() {
    QIcon icon;
    AddPicture(icon, ":/icons/evalcalc-eval-32.png");
    AddPicture(icon, ":/icons/evalcalc-eval-16.png");
    return icon;
}

QIcon CalculatorIcon() {
    QIcon icon;
    AddPicture(icon, ":/icons/evalcalc-calculator-32.png");
    return icon;
}

}  // namespace evalcalc
