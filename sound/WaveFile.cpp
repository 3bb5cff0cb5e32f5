/*
 * Finds the sample data in a RIFF WAVE file and loads it padded with silence. Parse walks the
 * chunks through a Reader callback, so the same checks serve bytes in memory (ParseHeader) and an
 * open file (ReadHeader). A Playable verdict comes with a filled Layout, which the caller passes
 * to ReadStream to fetch the samples. No descriptor stays open between the two calls, so
 * ReadStream opens the path again and repeats the file checks.
 */
#include "sound/WaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace evalcalc::wave {

namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::size_t kFormatBytes = 16;

std::uint32_t Little32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot
    // overflow a signed int. Bytes 10 B1 02 00 give 0x2B110, which is 176400.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint16_t Little16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Reads exactly size bytes at offset, or fails.
using Reader = bool (*)(void* source, std::uint64_t offset, unsigned char* into, std::size_t size);

struct Memory {
    const unsigned char* bytes;
    std::size_t size;
};

bool ReadMemory(void* source, std::uint64_t offset, unsigned char* into, std::size_t size) {
    const auto* memory = static_cast<const Memory*>(source);
    // Comparing with the remaining length avoids offset + size, which could wrap. With 20 bytes
    // held, 8 bytes at offset 16 are refused because only 4 remain.
    if (offset > memory->size || size > memory->size - offset) {
        return false;
    }
    std::memcpy(into, memory->bytes + offset, size);
    return true;
}

bool ReadFile(void* source, std::uint64_t offset, unsigned char* into, std::size_t size) {
    const int descriptor = *static_cast<const int*>(source);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            pread(descriptor, into + done, size - done, static_cast<off_t>(offset + done));
        // pread may deliver less than asked, hence the loop. Zero means the file ended early and
        // must count as failure, or the loop would never finish.
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool Accepted(std::uint16_t encoding, std::uint16_t bits, std::uint16_t channels,
              std::uint32_t rate, Format& format) {
    if (encoding == kPcm && bits == 8) {
        format.sample = SampleFormat::UnsignedByte;
    } else if (encoding == kPcm && bits == 16) {
        format.sample = SampleFormat::SignedShort;
    } else if (encoding == kFloat && bits == 32) {
        format.sample = SampleFormat::Float;
    } else {
        return false;
    }
    // These are stored before the range check, so format may be filled in even when the result is
    // false.
    format.channels = channels;
    format.rate = rate;
    return channels >= 1 && channels <= kMostChannels && rate >= kLowestRate &&
           rate <= kHighestRate;
}

Header Parse(Reader read, void* source, std::uint64_t fileSize) {
    Header header;
    header.verdict = Verdict::NotAWave;
    unsigned char riff[12];
    if (!read(source, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return header;
    }
    bool haveFormat = false;
    bool formatAccepted = false;
    std::uint64_t at = 12;
    // The bound on at leaves room for a whole chunk header, which also keeps fileSize - body below
    // from wrapping.
    for (int chunk = 0; chunk < kMostChunks && at + 8 <= fileSize; ++chunk) {
        unsigned char chunkHeader[8];
        if (!read(source, at, chunkHeader, sizeof chunkHeader)) {
            return header;
        }
        const std::uint64_t size = Little32(chunkHeader + 4);
        const std::uint64_t body = at + 8;
        if (size > fileSize - body) {
            return header;
        }
        // Only the first 16 bytes are read and any extension is skipped. A shorter chunk is passed
        // over like an unknown one.
        if (std::memcmp(chunkHeader, "fmt ", 4) == 0 && size >= kFormatBytes) {
            unsigned char format[kFormatBytes];
            if (!read(source, body, format, sizeof format)) {
                return header;
            }
            haveFormat = true;
            formatAccepted = Accepted(Little16(format), Little16(format + 14), Little16(format + 2),
                                      Little32(format + 4), header.layout.format);
        } else if (std::memcmp(chunkHeader, "data", 4) == 0) {
            if (!haveFormat) {
                return header;
            }
            if (!formatAccepted) {
                header.verdict = Verdict::UnsupportedFormat;
                return header;
            }
            // Accepted has ensured at least one channel, so the remainder below never divides by
            // zero.
            const auto frame = static_cast<std::uint64_t>(header.layout.format.BytesPerFrame());
            header.layout.dataOffset = body;
            // Drops an incomplete last frame: 1003 bytes of 16-bit stereo, at 4 bytes a frame,
            // become 1000.
            header.layout.dataBytes = size - size % frame;
            header.verdict = Verdict::Playable;
            return header;
        }
        // Chunks start at even offsets, so an odd size is followed by a pad byte. A 5-byte chunk
        // at 36 puts the next at 50.
        at = body + size + (size % 2);
    }
    return header;
}

}  // namespace

int Format::BytesPerFrame() const {
    const int sampleBytes = sample == SampleFormat::UnsignedByte  ? 1
                            : sample == SampleFormat::SignedShort ? 2
                                                                  : 4;
    return sampleBytes * channels;
}

// Rounds down to whole frames before converting to bytes, so the result never splits a frame. At
// 11025 Hz in 16-bit stereo, 15 ms is 165 frames, or 660 bytes. A negative time would turn into a
// huge unsigned count.
std::size_t Format::BytesForMilliseconds(int milliseconds) const {
    const std::uint64_t frames =
        std::uint64_t{rate} * static_cast<std::uint64_t>(milliseconds) / 1000;
    return static_cast<std::size_t>(frames * static_cast<std::uint64_t>(BytesPerFrame()));
}

Header ParseHeader(const unsigned char* bytes, std::size_t size) {
    if (size > kLargestFile) {
        return {Verdict::TooLarge, {}};
    }
    Memory memory{bytes, size};
    return Parse(ReadMemory, &memory, size);
}

Header ReadHeader(const std::string& path) {
    // Non-blocking, so that opening a named pipe does not wait for a writer;
    // only a regular file is read (a device such as /dev/zero never ends).
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    Header header;
    struct stat status {};
    // Checks the open descriptor rather than the path, so the file examined is the one then read.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        header.verdict = Verdict::NotAFile;
    } else if (static_cast<std::uint64_t>(status.st_size) > kLargestFile) {
        header.verdict = Verdict::TooLarge;
    } else {
        int source = descriptor;
        header = Parse(ReadFile, &source, static_cast<std::uint64_t>(status.st_size));
    }
    close(descriptor);
    return header;
}

std::vector<char> ReadStream(const std::string& path, const Layout& layout, int leadInMilliseconds,
                             int shortestMilliseconds) {
    const Format& format = layout.format;
    // Unsigned bytes rest at the middle value 128; for the other two formats zero bytes are
    // silence.
    const char silence = format.sample == SampleFormat::UnsignedByte ? '\x80' : '\0';
    const std::size_t leadIn = format.BytesForMilliseconds(leadInMilliseconds);
    const std::size_t shortest = format.BytesForMilliseconds(shortestMilliseconds);
    const auto samples = static_cast<std::size_t>(layout.dataBytes);
    // Silence fills the whole buffer first, and the samples then overwrite their part. A lead-in
    // of 400 bytes, 1000 of samples and a minimum of 2000 leave 600 silent bytes at the end.
    std::vector<char> stream(std::max(leadIn + samples, shortest), silence);
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    struct stat status {};
    int source = descriptor;
    // The file may have changed since its header was parsed. If it is now too short for the
    // layout, ReadFile fails and the caller gets an empty vector, not a partial sound.
    const bool read = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                      static_cast<std::uint64_t>(status.st_size) <= kLargestFile &&
                      ReadFile(&source, layout.dataOffset,
                               reinterpret_cast<unsigned char*>(stream.data() + leadIn), samples);
    close(descriptor);
    if (!read) {
        return {};
    }
    return stream;
}

}  // namespace evalcalc::wave
