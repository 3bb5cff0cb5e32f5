#pragma once

#include <cstdint>

// The project's wave output library (libwaveout.so), standing in for the
// system's multimedia library. The first build binds these two entries by
// name at run time; the second build links the library.
extern "C" {

// Plays the wave file `name` in the background (flags must hold SND_FILENAME,
// 0x20000); a new sound stops the one still playing, and a null name only
// stops it. Playback is always asynchronous: the programs ask for nothing
// else. Answers 0 when nothing was started: a missing, unreadable or non-wave
// file, a name that is not a file name, or no running QCoreApplication.
// `module` is unused. Call from the GUI thread.
int PlaySoundA(const char* name, void* module, std::uint32_t flags);

// The number of audio output devices that Qt Multimedia sees.
std::uint32_t waveOutGetNumDevs();
}
