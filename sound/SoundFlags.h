#pragma once

#include <cstdint>

// The flags of a play call (PlaySoundA in sound/WaveOut.h), shared by the
// library that reads them and the programs that pass them.
namespace evalcalc {

// Play in the background; the library plays every sound so, asked or not.
inline constexpr std::uint32_t SND_ASYNC = 0x1;
// No default sound in place of a missing file: silence instead.
inline constexpr std::uint32_t SND_NODEFAULT = 0x2;
// The name is a file name; the library plays nothing else.
inline constexpr std::uint32_t SND_FILENAME = 0x20000;

}  // namespace evalcalc
