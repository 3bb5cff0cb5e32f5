#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading the wave files that the sound library plays, without Qt. Only what
// an audio sink plays safely is accepted: a bad sound file means silence,
// never a sound server asked for a format it cannot handle (a 10 Hz stream
// makes Qt's PulseAudio output divide by a period of 0 bytes; 28 channels
// leak inside the sound library on every play).
namespace evalcalc::wave {

// Larger files are not played: the programs' sounds are a click and a puff.
inline constexpr std::uint64_t kLargestFile = 8u << 20;
inline constexpr std::uint32_t kLowestRate = 4000;
inline constexpr std::uint32_t kHighestRate = 192000;
inline constexpr std::uint16_t kMostChannels = 2;
// Chunks before the samples are skipped, a bounded number of them, so that a
// file of tiny chunks costs no more than a usual header.
inline constexpr int kMostChunks = 64;

enum class SampleFormat { UnsignedByte, SignedShort, Float };

struct Format {
    SampleFormat sample = SampleFormat::SignedShort;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;

    int BytesPerFrame() const;
    // Whole frames only.
    std::size_t BytesForMilliseconds(int milliseconds) const;
    bool operator==(const Format&) const = default;
};

// Where the samples of a playable file lie.
struct Layout {
    Format format;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;  // whole frames only
};

enum class Verdict {
    Playable,
    NotAFile,           // missing, unreadable, a folder, a pipe or a device
    TooLarge,           // more than kLargestFile bytes
    NotAWave,           // no RIFF WAVE header, or no format or data chunk
    UnsupportedFormat,  // an encoding, sample size, channel count or rate refused
};

struct Header {
    Verdict verdict = Verdict::NotAFile;
    Layout layout;
};

// Reads no more than the chunk headers and the format chunk, in the
// calling thread: cheap enough for the GUI thread.
Header ReadHeader(const std::string& path);

// The same on bytes already in memory (the whole file).
Header ParseHeader(const unsigned char* bytes, std::size_t size);

// The samples of a playable file, read in full, with silence before and
// after them (see the library's notes on stream lengths). Empty when the file
// changed or cannot be read now.
std::vector<char> ReadStream(const std::string& path, const Layout& layout, int leadInMilliseconds,
                             int shortestMilliseconds);

}  // namespace evalcalc::wave
