#pragma once

#include <QRgb>
#include <array>
#include <cstdint>

namespace evalcalc {

// The sixteen standard colours, the depth of the windows' own icons. A
// stored window icon is one byte per pixel, row by row: an index into this
// table, or kTransparentPixel.
inline constexpr std::array<QRgb, 16> kSixteenColours = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};
inline constexpr std::uint8_t kTransparentPixel = 16;

}  // namespace evalcalc
