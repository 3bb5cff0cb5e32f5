// The wave output library on its own: what PlaySoundA starts, which files
// its reader accepts, and the sounds the programs carry beside it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "sound/WaveFile.h"
#include "sound/WaveOut.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

// The test program lies in bin/, beside the library and the Sounds folder.
std::string BinFolder() {
    // Qt answers this from the running application object, so a QCoreApplication must exist before
    // a test calls it.
    return QCoreApplication::applicationDirPath().toStdString();
}

// A readable wave file starts playing only where an output device exists
// (the end-to-end sound tests provide one); the rest never starts.
TEST(WaveOutTest, PlaySoundAnswersWhetherASoundStarted) {
    // Asked once and combined with each row below: without an output device even the playable rows
    // must answer 0, so the test holds on machines with and without sound.
    const bool device = waveOutGetNumDevs() > 0;
    const std::string sounds = BinFolder() + "/Sounds/";
    // The rows differ from a playable one in one respect each: no such file, the wrong letter
    // case, a file that is no wave, and flip.wav again with bit 0x20000 missing from the flags.
    // ROW gets three values for four members, so it supplies the line itself.
    const struct {
        int line;
        std::string name;
        std::uint32_t flags;
        bool playable;
    } rows[] = {
        ROW(sounds + "pff.Wav", 0x20003, true),
        ROW(sounds + "flip.wav", 0x20003, true),
        ROW(sounds + "missing.wav", 0x20003, false),
        ROW(sounds + "PFF.WAV", 0x20003, false),
        ROW(BinFolder() + "/libwaveout.so", 0x20003, false),
        ROW(sounds + "flip.wav", 0x3, false),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        EXPECT_EQ(PlaySoundA(row.name.c_str(), nullptr, row.flags) != 0, row.playable && device)
            << row.name << " flags " << row.flags << (device ? " with" : " without") << " device";
    }
    EXPECT_NE(PlaySoundA(nullptr, nullptr, 0), 0) << "a null name stops the sound";
}

// What the audio stack says inside the library's calls is dropped (see
// tests/programs/eval_no_sound_server_e2e.sh); the program's own messages
// still reach its handler before and after a call, and the handler stays.
std::vector<std::string> heardMessages;

TEST(WaveOutTest, TheProgramsOwnMessagesStillReachItsHandler) {
    heardMessages.clear();
    // A QtMessageHandler is a plain function pointer, so the lambda can capture nothing; that is
    // why the messages go into a variable at namespace scope, cleared at the start of the test.
    const QtMessageHandler record = [](QtMsgType, const QMessageLogContext&, const QString& text) {
        heardMessages.push_back(text.toStdString());
    };
    const QtMessageHandler before = qInstallMessageHandler(record);
    qWarning("before the call");
    static_cast<void>(waveOutGetNumDevs());
    EXPECT_EQ(PlaySoundA(nullptr, nullptr, 0), 1);
    qWarning("after the call");
    // Installing a handler returns the one in force until then. This one call therefore puts the
    // earlier handler back and shows whether the library left the recorder in place. Keep the
    // checks before it non-fatal, since an early return would leave the recorder installed for
    // later tests.
    const QtMessageHandler after = qInstallMessageHandler(before);
    EXPECT_EQ(after, record);
    // The comparison is exact, so a message let through from inside either library call fails it
    // just as a lost one does.
    EXPECT_EQ(heardMessages, (std::vector<std::string>{"before the call", "after the call"}));
}

// A canonical 44-byte header before `dataBytes` bytes of samples.
std::vector<unsigned char> CanonicalWave(std::uint16_t encoding, std::uint16_t channels,
                                         std::uint32_t rate, std::uint16_t bits,
                                         std::uint32_t dataBytes) {
    std::vector<unsigned char> bytes;
    // Writes the lowest byte first, as RIFF wants, whatever the host's byte order: 22050 is 0x5622
    // and goes out in four bytes as 22 56 00 00.
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
        }
    };
    const auto text = [&bytes](std::string_view four) {
        for (const char c : four) {
            bytes.push_back(static_cast<unsigned char>(c));
        }
    };
    // Bytes for one sample of every channel: 8-bit stereo gives 2 * 8 / 8 = 2, float stereo 2 * 32
    // / 8 = 8.
    const std::uint32_t frame = channels * bits / 8u;
    text("RIFF");
    // The RIFF size leaves out its own 8-byte chunk head, so it is the 44 header bytes less 8,
    // plus the samples.
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(encoding, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * frame, 4);
    put(frame, 2);
    put(bits, 2);
    text("data");
    put(dataBytes, 4);
    // 0x40 differs from 0x80, the silence of 8-bit samples, so a test can tell these samples from
    // padding.
    bytes.resize(bytes.size() + dataBytes, 0x40);
    return bytes;
}

// Only what a sound server plays safely is accepted. Each refused row is a
// file that crashed or leaked inside the audio stack once it was passed on.
TEST(WaveFileTest, AcceptsOnlyFormatsThatPlaySafely) {
    using wave::Verdict;
    const struct {
        int line;
        const char* what;
        std::uint16_t encoding, channels;
        std::uint32_t rate;
        std::uint16_t bits;
        Verdict verdict;
    } rows[] = {
        ROW("16-bit mono at 22050 Hz", 1, 1, 22050, 16, Verdict::Playable),
        ROW("8-bit stereo at 8000 Hz", 1, 2, 8000, 8, Verdict::Playable),
        ROW("float stereo at 48000 Hz", 3, 2, 48000, 32, Verdict::Playable),
        ROW("the lowest rate, 4000 Hz", 1, 1, 4000, 16, Verdict::Playable),
        ROW("the highest rate, 192000 Hz", 1, 1, 192000, 16, Verdict::Playable),
        ROW("10 Hz: the sink's period rounds to 0 bytes (SIGFPE)", 1, 1, 10, 16,
            Verdict::UnsupportedFormat),
        ROW("1 Hz", 1, 1, 1, 16, Verdict::UnsupportedFormat),
        ROW("20 Hz", 1, 2, 20, 16, Verdict::UnsupportedFormat),
        ROW("3999 Hz", 1, 1, 3999, 16, Verdict::UnsupportedFormat),
        ROW("192001 Hz", 1, 1, 192001, 16, Verdict::UnsupportedFormat),
        ROW("28 channels of 8 bits: leaks in the sound library", 1, 28, 8000, 8,
            Verdict::UnsupportedFormat),
        ROW("3 channels", 1, 3, 22050, 16, Verdict::UnsupportedFormat),
        ROW("no channels", 1, 0, 22050, 16, Verdict::UnsupportedFormat),
        ROW("32-bit integers", 1, 1, 22050, 32, Verdict::UnsupportedFormat),
        ROW("24-bit integers", 1, 1, 22050, 24, Verdict::UnsupportedFormat),
        ROW("64-bit float", 3, 1, 22050, 64, Verdict::UnsupportedFormat),
        ROW("A-law", 6, 1, 8000, 8, Verdict::UnsupportedFormat),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        // 400 bytes are whole frames for every playable row, whose frames take 2 or 8 bytes, so
        // those rows are judged by their format and not by a ragged end.
        const auto bytes = CanonicalWave(row.encoding, row.channels, row.rate, row.bits, 400);
        const wave::Header header = wave::ParseHeader(bytes.data(), bytes.size());
        EXPECT_EQ(header.verdict, row.verdict) << row.what;
        if (row.verdict == Verdict::Playable) {
            EXPECT_EQ(header.layout.dataOffset, 44u) << row.what;
            EXPECT_EQ(header.layout.format.channels, row.channels) << row.what;
            EXPECT_EQ(header.layout.format.rate, row.rate) << row.what;
            EXPECT_EQ(header.layout.dataBytes % header.layout.format.BytesPerFrame(), 0u)
                << row.what;
        }
    }
}

TEST(WaveFileTest, LargerFilesThanTheLimitAreNotRead) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/big.wav";
    const struct {
        int line;
        std::uint64_t size;
        wave::Verdict verdict;
    } rows[] = {
        ROW(wave::kLargestFile, wave::Verdict::Playable),
        ROW(wave::kLargestFile + 1, wave::Verdict::TooLarge),
        ROW(std::uint64_t{1} << 30, wave::Verdict::TooLarge),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        // The header promises samples up to the end of a sparse file.
        auto bytes = CanonicalWave(1, 1, 22050, 16, 0);
        // The header was built for no samples, so the data size at offset 40 is patched here to
        // the row's size less 44. The RIFF size at offset 4 stays 36, and the row at the limit is
        // expected to be playable all the same.
        const auto dataBytes = static_cast<std::uint32_t>(row.size - bytes.size());
        for (int i = 0; i < 4; ++i) {
            bytes[40 + i] = static_cast<unsigned char>(dataBytes >> (8 * i));
        }
        {
            // The inner block closes the stream, so the header is on disk before the file is
            // resized. Each row reuses the path, and truncating drops the previous row's length.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::resize_file(path, row.size);
        EXPECT_EQ(wave::ReadHeader(path).verdict, row.verdict) << row.size;
    }
}

// The samples come with silence around them; the stream is whole frames.
TEST(WaveFileTest, ReadStreamPutsSilenceAround) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/click.wav";
    const auto bytes = CanonicalWave(1, 1, 8000, 8, 4000);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const wave::Header header = wave::ReadHeader(path);
    ASSERT_EQ(header.verdict, wave::Verdict::Playable);
    // At 8000 bytes a second the 50 ms in front take 400 bytes, the 4000 sample bytes end at 4400,
    // and silence fills the rest up to 1000 ms, which is byte 8000.
    const std::vector<char> stream = wave::ReadStream(path, header.layout, 50, 1000);
    // Fatal, because the checks below index into the stream.
    ASSERT_EQ(stream.size(), 8000u) << "1 s of 8-bit mono at 8000 Hz";
    EXPECT_EQ(stream[0], '\x80') << "unsigned silence";
    EXPECT_EQ(stream[400], '\x40') << "the samples after 50 ms";
    EXPECT_EQ(stream[4399], '\x40');
    EXPECT_EQ(stream[4400], '\x80');
}

struct WaveHeader {
    std::uint16_t format = 0, channels = 0, bitsPerSample = 0;
    std::uint32_t sampleRate = 0, dataBytes = 0;
    std::int16_t peak = 0;
};

// Reads the file without the library's own parser, so the shipped sounds are checked
// independently. A missing or differently laid out file gives a header of zeros, which the
// caller's checks then reject.
WaveHeader ReadWave(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    WaveHeader header;
    // The length test must come first, since the comparisons read up to byte 39. Finding "data" at
    // 36 means a 16-byte format chunk with nothing after it, which the fixed offsets below rely
    // on.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0) {
        return header;
    }
    std::memcpy(&header.format, bytes.data() + 20, 2);
    std::memcpy(&header.channels, bytes.data() + 22, 2);
    std::memcpy(&header.sampleRate, bytes.data() + 24, 4);
    std::memcpy(&header.bitsPerSample, bytes.data() + 34, 2);
    std::memcpy(&header.dataBytes, bytes.data() + 40, 4);
    // A size that disagrees with the file becomes 0, so the computed length is 0 seconds and the
    // caller's length check fails.
    if (bytes.size() != 44 + header.dataBytes) {
        header.dataBytes = 0;
    }
    // Takes the data as 16-bit samples, and the bound skips an odd last byte.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, bytes.data() + i, 2);
        header.peak =
            std::max<std::int16_t>(header.peak, static_cast<std::int16_t>(std::abs(sample)));
    }
    return header;
}

TEST(WaveOutTest, GeneratedSoundsArePcmWavesOfTheirLength) {
    const struct {
        int line;
        const char* file;
        double seconds;
    } rows[] = {
        ROW("pff.Wav", 0.2),
        ROW("flip.wav", 0.05),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.file);
        const WaveHeader wave = ReadWave(BinFolder() + "/Sounds/" + row.file);
        EXPECT_EQ(wave.format, 1);
        EXPECT_EQ(wave.channels, 1);
        EXPECT_EQ(wave.bitsPerSample, 16);
        // Fatal, because the rate is the divisor in the next step.
        ASSERT_GT(wave.sampleRate, 0u);
        // Two bytes make one mono sample: 8820 bytes at 22050 Hz would be 4410 samples, or 0.2 s.
        const double seconds = wave.dataBytes / 2.0 / wave.sampleRate;
        EXPECT_NEAR(seconds, row.seconds, 0.005);
        EXPECT_GT(wave.peak, 3000) << "audible";
    }
}

}  // namespace
}  // namespace evalcalc
