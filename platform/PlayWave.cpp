/*
 * Plays sounds through two function pointers held in one process-wide table. LoadWaveFunctions or
 * SetWaveFunctions fills the table, and CanPlayWave and PlayWave read it on each call, answering
 * false while their entry is null. The path functions locate the library, and sound files, from
 * the program's own file.
 */
#include "platform/PlayWave.h"

#include "platform/LibraryLoading.h"
#include "platform/ProgramFile.h"

namespace evalcalc {

namespace {
WaveFunctions boundFunctions;

template <typename Entry>
Entry AsEntry(void* address) {
    return reinterpret_cast<Entry>(address);
}
}  // namespace

void SetWaveFunctions(const WaveFunctions& functions) {
    boundFunctions = functions;
}

const WaveFunctions& BoundWaveFunctions() {
    return boundFunctions;
}

bool CanPlayWave() {
    return boundFunctions.waveOutGetNumDevs != nullptr && boundFunctions.waveOutGetNumDevs() != 0;
}

bool PlayWave(const std::string& fileName, bool asynchronous, std::uint32_t flags,
              std::uint16_t extraFlags) {
    if (boundFunctions.playSound == nullptr) {
        return false;
    }
    std::uint32_t playFlags = SND_NODEFAULT;
    if (asynchronous) {
        playFlags |= SND_ASYNC;
    }
    // The caller's flags can only add bits: SND_NODEFAULT stays set whatever is passed.
    playFlags |= flags | extraFlags;
    return boundFunctions.playSound(fileName.c_str(), nullptr, playFlags) != 0;
}

std::string PathBesideProgram(std::string_view programFile, std::string_view relativeName) {
    const std::size_t lastSlash = programFile.rfind('/');
    std::string folder(lastSlash == std::string_view::npos ? std::string_view()
                                                           : programFile.substr(0, lastSlash + 1));
    // "/opt/eval/" loses its slash here and regains it below; "/" is too short to lose it, and
    // "/opt//" keeps both. A program name without a slash leaves the folder empty, which becomes
    // "/".
    if (folder.size() >= 2 && folder[folder.size() - 2] != '/') {
        folder.pop_back();
    }
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder + std::string(relativeName);
}

// When the program's own file cannot be found (no /proc), nothing lies
// "beside" it: an empty program file would put the library and the sounds
// at the root of the file system.
std::string SoundPath(std::string_view relativeName) {
    const std::string program = ProgramFilePath();
    return program.empty() ? std::string() : PathBesideProgram(program, relativeName);
}

void LoadWaveFunctions() {
    const std::string program = ProgramFilePath();
    WaveFunctions functions;
    if (program.empty()) {
        // Storing the empty table also clears entries bound earlier.
        SetWaveFunctions(functions);
        return;
    }
    const std::string library = PathBesideProgram(program, kWaveLibraryFile);
    // No handle is requested, so the library stays loaded and the stored address remains valid.
    // The two lookups are independent: one entry may be bound while the other is null.
    functions.playSound = AsEntry<PlaySoundEntry>(FindLibraryEntry(library, "PlaySoundA"));
    functions.waveOutGetNumDevs =
        AsEntry<WaveOutGetNumDevsEntry>(FindLibraryEntry(library, "waveOutGetNumDevs"));
    SetWaveFunctions(functions);
}

}  // namespace evalcalc
