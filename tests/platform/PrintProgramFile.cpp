// Prints what a program learns about its own file, one item a line: the
// full name, the name without folder, the key sound's path beside it, whether
// the first build's binding found the wave library's entries, and every wave
// library that the process then holds.

#include <link.h>

#include <iostream>
#include <string>

#include "platform/PlayWave.h"
#include "platform/ProgramFile.h"

#if defined(__SANITIZE_ADDRESS__)
#define EVALCALC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EVALCALC_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef EVALCALC_ADDRESS_SANITIZER
// A sanitizer build reads its options from /proc/self/environ and finds the
// threads for its leak check through /proc: neither is there when the test
// hides /proc, so the leak check is off from the start.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

int main() {
    using namespace evalcalc;
    std::cout << ProgramFilePath() << '\n'
              << ProgramFileName() << '\n'
              << SoundPath("Sounds/flip.wav") << '\n';
    LoadWaveFunctions();
    const WaveFunctions& bound = BoundWaveFunctions();
    std::cout << "entries: "
              << (bound.playSound != nullptr || bound.waveOutGetNumDevs != nullptr ? "bound"
                                                                                   : "none")
              << '\n';
    std::string loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name == nullptr ? "" : info->dlpi_name;
            if (name.find(kWaveLibraryFile) != std::string::npos) {
                *static_cast<std::string*>(data) += name + " ";
            }
            return 0;
        },
        &loaded);
    std::cout << "loaded: " << (loaded.empty() ? "none" : loaded) << '\n';
}
