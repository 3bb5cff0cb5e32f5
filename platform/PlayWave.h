#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sound/SoundFlags.h"

// modPlayWave: short wave sounds played in the background through the wave
// output library, and whether a wave output device exists at all.
namespace evalcalc {

inline constexpr char kWaveLibraryFile[] = "libwaveout.so";

using PlaySoundEntry = int (*)(const char* name, void* module, std::uint32_t flags);
using WaveOutGetNumDevsEntry = std::uint32_t (*)();

// The two entries of the wave output library. Both empty until the program
// binds them (LoadWaveFunctions in the first build, the linked library in the
// second); tests put recording fakes here.
struct WaveFunctions {
    PlaySoundEntry playSound = nullptr;
    WaveOutGetNumDevsEntry waveOutGetNumDevs = nullptr;
};

void SetWaveFunctions(const WaveFunctions& functions);
const WaveFunctions& BoundWaveFunctions();

// True when a device count entry is bound and reports at least one device;
// asked afresh on every call.
bool CanPlayWave();

// Plays a wave file with SND_NODEFAULT, SND_ASYNC when asynchronous, and the
// given flags; true when the sound started. False, without a call, when the
// play entry is empty.
bool PlayWave(const std::string& fileName, bool asynchronous, std::uint32_t flags,
              std::uint16_t extraFlags);

// The sound path rule: the program file's folder (up to its last "/", without
// that "/" unless it is the root's or follows another "/"), a "/" unless the
// folder ends with one, then the relative name.
//   "/opt/eval/eval" + "Sounds/flip.wav" -> "/opt/eval/Sounds/flip.wav"
//   "/eval"          + "Sounds/flip.wav" -> "/Sounds/flip.wav"
std::string PathBesideProgram(std::string_view programFile, std::string_view relativeName);

// PathBesideProgram for the running program's own file; empty when that
// file cannot be found, so that nothing is played.
std::string SoundPath(std::string_view relativeName);

// First build, before the entry: binds "PlaySoundA" and "waveOutGetNumDevs"
// from the wave library beside the program (absolute path, never the library
// search path). An entry that cannot be found stays empty; nothing is
// reported. Each bound entry keeps one load of the library for good. When
// the program's own file cannot be found, nothing is loaded.
void LoadWaveFunctions();

}  // namespace evalcalc
