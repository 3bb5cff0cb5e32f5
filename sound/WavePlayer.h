#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/WaveFile.h"

// The part of the sound library that talks to Qt Multimedia, in a module of
// its own (libwaveplayer.so) that libwaveout.so loads at the first sound: a
// program that never plays a sound never loads Qt Multimedia, its audio
// backend or the sound server's client library. All entries run on the GUI
// thread.
namespace evalcalc::wave {

struct PlayerEntries {
    // The number of audio output devices that Qt Multimedia sees.
    std::uint32_t (*deviceCount)();
    // Whether the default output device takes the format.
    bool (*supports)(const Format& format);
    // Stops the sound still playing, then plays the stream (copied); false
    // when the sink refuses to start.
    bool (*play)(const Format& format, const char* bytes, std::size_t size);
    void (*stop)();
    // Whether a sink is still playing.
    bool (*playing)();
};

inline constexpr char kPlayerLibraryFile[] = "libwaveplayer.so";
inline constexpr char kPlayerEntryName[] = "WavePlayerEntries";
using PlayerEntriesFunction = const PlayerEntries* (*)();

}  // namespace evalcalc::wave
