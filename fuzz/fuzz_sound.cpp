// The sound library end to end on arbitrary file contents, through a real
// output device (scripts/harden.sh gives it a private PulseAudio server with
// a null sink): whatever it accepts goes to the sink, and the event loop runs
// until the sound has ended, so that a format that the audio stack cannot
// take (a rate that makes its period 0 bytes, more channels than it maps)
// shows here as a crash, a hang or a leak. Invariants: PlaySoundA answers 0
// or 1; a started sound ends by itself within its length and some slack.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFile.h"
#include "sound/SoundFlags.h"
#include "sound/WaveFile.h"
#include "sound/WaveOut.h"

namespace {

using evalcalc::fuzz::Require;

constexpr std::uint32_t kCallersFlags =
    evalcalc::SND_FILENAME | evalcalc::SND_NODEFAULT | evalcalc::SND_ASYNC;

std::string soundFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* application = new QCoreApplication(*argc, *argv);
    static_cast<void>(application);
    if (waveOutGetNumDevs() == 0) {
        std::fprintf(stderr,
                     "fuzz_sound: no sound output device (start a sound server with a "
                     "null sink first; scripts/harden.sh does)\n");
        std::exit(1);
    }
    soundFile = evalcalc::fuzz::ScratchFile("evalcalc-fuzz-sound");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    evalcalc::fuzz::WriteScratchFile(soundFile, input);
    const int started = PlaySoundA(soundFile.c_str(), nullptr, kCallersFlags);
    Require(started == 0 || started == 1, "PlaySoundA answers 0 or 1", input);
    if (started == 1) {
        // The longest sound is the size limit at the lowest rate and one
        // byte per frame; a few seconds of slack cover the sink's start.
        const evalcalc::wave::Header header = evalcalc::wave::ReadHeader(soundFile);
        const auto& format = header.layout.format;
        const qint64 lengthMilliseconds =
            static_cast<qint64>(header.layout.dataBytes * 1000 /
                                (std::uint64_t{format.rate} * format.BytesPerFrame())) +
            400;
        QElapsedTimer clock;
        clock.start();
        while (WaveOutBusy() != 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
            Require(clock.elapsed() < lengthMilliseconds + 5000,
                    "a started sound ends within its length", input);
        }
    }
    return 0;
}
