// render_icon: draws one of the project's SVG icons into a square picture at
// build time, for the icon theme and for the windows' own icons.
//   render_icon INPUT.svg OUTPUT SIZE [--sixteen-colours]
// OUTPUT ending in .argb gets the bare pixels, SIZE x SIZE premultiplied
// 32-bit ARGB words in this machine's byte order, row by row, which the
// programs hand to the window system as they are; any other OUTPUT is PNG.
// With --sixteen-colours every pixel becomes either transparent or the
// nearest of the sixteen standard colours, the depth of the window icons.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr std::array<QRgb, 16> kSixteenColours = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

int SquaredDistance(QRgb a, QRgb b) {
    const int red = qRed(a) - qRed(b);
    const int green = qGreen(a) - qGreen(b);
    const int blue = qBlue(a) - qBlue(b);
    return red * red + green * green + blue * blue;
}

QRgb NearestOfSixteen(QRgb colour) {
    QRgb best = kSixteenColours.front();
    int bestDistance = std::numeric_limits<int>::max();
    for (const QRgb candidate : kSixteenColours) {
        const int distance = SquaredDistance(colour, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Works on straight (not premultiplied) alpha so that a half-covered edge
// pixel keeps its true colour before it is matched.
QImage ToSixteenColours(const QImage& image) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            line[x] = qAlpha(line[x]) < 128 ? qRgba(0, 0, 0, 0) : NearestOfSixteen(line[x]);
        }
    }
    return result;
}

bool WriteBarePixels(const QImage& picture, const QString& path) {
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const auto rowBytes = static_cast<qint64>(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y) {
        if (file.write(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes) !=
            rowBytes) {
            return false;
        }
    }
    return file.flush();
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

int main(int argc, char** argv) {
    const bool sixteenColours = argc == 5 && std::strcmp(argv[4], "--sixteen-colours") == 0;
    if (argc != 4 && !sixteenColours) {
        std::fprintf(stderr, "usage: render_icon INPUT.svg OUTPUT SIZE [--sixteen-colours]\n");
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[3]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "render_icon: cannot draw %s at size %s\n", argv[1], argv[3]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (sixteenColours) {
        image = ToSixteenColours(image);
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    const bool written = EndsWith(argv[2], ".argb") ? WriteBarePixels(image, output)
                                                    : image.save(output, "PNG");
    if (!written) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
