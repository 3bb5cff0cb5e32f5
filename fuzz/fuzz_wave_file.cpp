// The sound library's wave reader on arbitrary file contents, without a
// sound device (fuzz_sound plays what it accepts). Invariants:
// - The reader of a file and the reader of the same bytes in memory agree.
// - Only what a sink plays safely is playable: 8- or 16-bit PCM or 32-bit
//   float, one or two channels, 4,000 to 192,000 Hz, at most the size limit,
//   samples that lie inside the file in whole frames.
// - The stream of a playable file holds its samples after the lead-in, with
//   silence around them, and is at least the shortest stream long.
// - PlaySoundA answers 0 or 1 and leaves nothing playing after a stop.

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFile.h"
#include "sound/SoundFlags.h"
#include "sound/WaveFile.h"
#include "sound/WaveOut.h"

namespace {

using evalcalc::fuzz::Require;
namespace wave = evalcalc::wave;

constexpr std::uint32_t kCallersFlags =
    evalcalc::SND_FILENAME | evalcalc::SND_NODEFAULT | evalcalc::SND_ASYNC;
constexpr int kLeadIn = 50;
constexpr int kShortest = 300;

std::string soundFile;

bool SameHeader(const wave::Header& a, const wave::Header& b) {
    return a.verdict == b.verdict &&
           (a.verdict != wave::Verdict::Playable ||
            (a.layout.format == b.layout.format && a.layout.dataOffset == b.layout.dataOffset &&
             a.layout.dataBytes == b.layout.dataBytes));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* application = new QCoreApplication(*argc, *argv);
    static_cast<void>(application);
    soundFile = evalcalc::fuzz::ScratchFile("evalcalc-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    evalcalc::fuzz::WriteScratchFile(soundFile, input);
    const wave::Header header = wave::ReadHeader(soundFile);
    Require(SameHeader(header, wave::ParseHeader(data, size)),
            "the file reader and the memory reader agree", input);
    if (header.verdict == wave::Verdict::Playable) {
        const wave::Layout& layout = header.layout;
        const wave::Format& format = layout.format;
        Require(format.channels >= 1 && format.channels <= wave::kMostChannels &&
                    format.rate >= wave::kLowestRate && format.rate <= wave::kHighestRate,
                "a playable format is one the sink handles", input);
        Require(layout.dataOffset + layout.dataBytes <= size &&
                    layout.dataBytes % static_cast<std::uint64_t>(format.BytesPerFrame()) == 0,
                "the samples lie in the file in whole frames", input);
        const auto stream = wave::ReadStream(soundFile, layout, kLeadIn, kShortest);
        const std::size_t leadIn = format.BytesForMilliseconds(kLeadIn);
        Require(stream.size() == std::max<std::size_t>(leadIn + layout.dataBytes,
                                                       format.BytesForMilliseconds(kShortest)),
                "the stream is the samples with silence around them", input);
        Require(
            std::memcmp(stream.data() + leadIn, data + layout.dataOffset, layout.dataBytes) == 0,
            "the stream holds the samples after the lead-in", input);
    }
    const int started = PlaySoundA(soundFile.c_str(), nullptr, kCallersFlags);
    Require(started == 0 || started == 1, "PlaySoundA answers 0 or 1", input);
    PlaySoundA(nullptr, nullptr, 0);
    Require(WaveOutBusy() == 0, "a stopped sound leaves nothing playing", input);
    return 0;
}
