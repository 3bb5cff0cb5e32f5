#include "platform/ProgramIcons.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QString>
#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/SixteenColours.h"

namespace evalcalc {

namespace {

// The sizes desktop/ renders for the windows (the icon theme has 256 too).
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128};

// Serves the stored pictures as they are asked for. The window system takes
// every size when the window is created; each is wrapped in place from the
// program's file (one byte per pixel, see platform/SixteenColours.h) and
// dropped again, so that no converted copy outlives the request.
class StoredIconEngine final : public QIconEngine {
  public:
    explicit StoredIconEngine(QString picture) : picture_(std::move(picture)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int wanted = std::max(size.width(), size.height());
        const int* stored = std::find_if(std::begin(kIconSizes), std::end(kIconSizes),
                                         [wanted](int candidate) { return candidate >= wanted; });
        const QImage image =
            Picture(stored == std::end(kIconSizes) ? *std::prev(std::end(kIconSizes)) : *stored);
        if (image.isNull() || image.size() == size) {
            return QPixmap::fromImage(image);
        }
        return QPixmap::fromImage(
            image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int largest = *std::prev(std::end(kIconSizes));
        return size.boundedTo(QSize(largest, largest));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int size : kIconSizes) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new StoredIconEngine(picture_); }

    QString key() const override { return QStringLiteral("evalcalc-stored"); }

  private:
    QImage Picture(int size) const {
        const QResource stored(
            QStringLiteral(":/icons/evalcalc-%1-%2.px16").arg(picture_).arg(size));
        if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression ||
            stored.size() != qint64{size} * size) {
            return {};
        }
        QImage picture(stored.data(), size, size, size, QImage::Format_Indexed8);
        picture.setColorTable(ColourTable());
        return picture;
    }

    static const QList<QRgb>& ColourTable() {
        static const QList<QRgb> table = [] {
            QList<QRgb> colours(kSixteenColours.begin(), kSixteenColours.end());
            colours.resize(kTransparentPixel + 1);
            colours[kTransparentPixel] = qRgba(0, 0, 0, 0);
            return colours;
        }();
        return table;
    }

    QString picture_;
};

}  // namespace

QIcon EvalIcon() {
    return QIcon(new StoredIconEngine(QStringLiteral("eval")));
}

QIcon CalculatorIcon() {
    return QIcon(new StoredIconEngine(QStringLiteral("calculator")));
}

}  // namespace evalcalc
