// render_icon: draws one of the project's SVG icons into a square picture at
// build time, for the icon theme and for the windows' own icons.
//   render_icon INPUT.svg OUTPUT SIZE [--sixteen-colours]
// With --sixteen-colours every pixel becomes either transparent or the
// nearest of the sixteen standard colours, the depth of the window icons,
// and an OUTPUT ending in .px16 gets the bare pixels in the form the
// programs keep them (platform/SixteenColours.h); any other OUTPUT is PNG.

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/SixteenColours.h"

namespace {

using evalcalc::kSixteenColours;
using evalcalc::kTransparentPixel;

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

// One byte per pixel: the index of its colour among the sixteen, or
// kTransparentPixel. Expects a picture already in sixteen colours.
bool WriteSixteenColourPixels(const QImage& picture, const QString& path) {
    QByteArray pixels;
    pixels.reserve(static_cast<qsizetype>(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = picture.pixel(x, y);
            const auto* found = std::find(kSixteenColours.begin(), kSixteenColours.end(), colour);
            if (qAlpha(colour) == 0) {
                pixels.append(static_cast<char>(kTransparentPixel));
            } else if (found != kSixteenColours.end()) {
                pixels.append(static_cast<char>(found - kSixteenColours.begin()));
            } else {
                return false;
            }
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(pixels) == pixels.size() && file.flush();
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
    const bool written = sixteenColours && EndsWith(argv[2], ".px16")
                             ? WriteSixteenColourPixels(image, output)
                             : image.save(output, "PNG");
    if (!written) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
