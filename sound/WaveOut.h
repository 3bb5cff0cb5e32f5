#pragma once

#include <cstdint>

// The project's wave output library (libwaveout.so), standing in for the
// system's multimedia library. The first build binds these two entries by
// name at run time; the second build links the library.
extern "C" {

// Plays the wave file `name` in the background (flags must hold SND_FILENAME
// of sound/SoundFlags.h); a new sound stops the one still playing, and a null
// name only stops it. Playback is always asynchronous: the programs ask for
// nothing else. Only the file's header is read in the call; the samples are
// read on a thread of the library's own. Answers 0 when nothing was started: a
// missing or unreadable file, one that is not a regular file or larger than
// 8 MiB, one that is not a wave of 8- or 16-bit PCM or 32-bit float samples,
// one or two channels at 4,000 to 192,000 Hz, a name that is not a file
// name, no output device, or no running QCoreApplication.
// `module` is unused. Call from the GUI thread.
int PlaySoundA(const char* name, void* module, std::uint32_t flags);

// The number of audio output devices that Qt Multimedia sees. The first call
// (or the first sound) loads Qt Multimedia and opens its audio backend.
std::uint32_t waveOutGetNumDevs();

// For tests: 1 while a sound is being read or played, else 0.
int WaveOutBusy();
}
