/*
 * Checks the sound layer without playing anything: how sound paths are built, which flags reach
 * the play entry, how missing entries are handled, and how the real library is bound. The playing
 * tests put a SoundRecorder's fakes into the process-wide pair of wave functions, and its
 * destructor puts the former pair back. The binding test works on that same pair with the real
 * library and restores it by hand. The last test runs a helper program through a link to see which
 * path it reports.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/LibraryLoading.h"
#include "platform/PlayWave.h"
#include "platform/ProgramFile.h"
#include "tests/support/Recorders.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TableRow.h"

namespace evalcalc {
namespace {

using testing::SoundRecorder;

// The result has no slash at its end, so callers add one.
std::string BinFolder() {
    return std::filesystem::path(ProgramFilePath()).parent_path();
}

// The program path is cut at its last slash, and a slash and the sound name are added. "//eval"
// leaves "/" and gives "//Sounds/flip.wav": doubled slashes are kept. A program name without a
// folder gives a path from the root.
TEST(SoundPathTest, FolderOfTheProgramThenTheRelativeName) {
    const struct {
        int line;
        const char* program;
        const char* sound;
        const char* path;
    } rows[] = {
        ROW("/usr/bin/eval", "Sounds/flip.wav", "/usr/bin/Sounds/flip.wav"),
        ROW("/eval", "Sounds/flip.wav", "/Sounds/flip.wav"),
        ROW("/opt/a b/eval-b", "Sounds/pff.Wav", "/opt/a b/Sounds/pff.Wav"),
        ROW("/opt/x.y/eval", "Sounds/pff.Wav", "/opt/x.y/Sounds/pff.Wav"),
        ROW("//eval", "Sounds/flip.wav", "//Sounds/flip.wav"),
        ROW("/tools//eval", "Sounds/flip.wav", "/tools//Sounds/flip.wav"),
        ROW("eval", "Sounds/flip.wav", "/Sounds/flip.wav"),
        ROW("", "Sounds/flip.wav", "/Sounds/flip.wav"),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        EXPECT_EQ(PathBesideProgram(row.program, row.sound), row.path) << "program " << row.program;
    }
    EXPECT_EQ(SoundPath("Sounds/flip.wav"), BinFolder() + "/Sounds/flip.wav");
}

// The passed flags are the given flags and the extra ones combined, plus 0x2, plus 0x1 when
// asynchronous: 0 with extra 0x10 gives 0x13, or 0x12 without the asynchronous bit. Any answer
// other than 0 counts as success, as the row with 7 shows.
TEST(PlayWaveTest, FlagsAndAnswer) {
    const struct {
        int line;
        bool asynchronous;
        std::uint32_t flags;
        std::uint16_t extra;
        int answer;
        std::uint32_t passed;
        bool result;
    } rows[] = {
        ROW(true, SND_FILENAME, 0, 1, 0x20003, true),
        ROW(false, SND_FILENAME, 0, 1, 0x20002, true),
        ROW(true, 0, 0x10, 1, 0x13, true),
        ROW(true, SND_FILENAME, 0, 0, 0x20003, false),
        ROW(true, SND_FILENAME, 0, 7, 0x20003, true),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(::testing::Message() << "async " << row.asynchronous << " flags " << row.flags
                                          << " extra " << row.extra << " answer " << row.answer);
        // Made anew for each row, so exactly one recorded sound is expected.
        SoundRecorder recorder;
        recorder.playAnswer = row.answer;
        EXPECT_EQ(PlayWave("/x/Sounds/flip.wav", row.asynchronous, row.flags, row.extra),
                  row.result);
        ASSERT_EQ(recorder.sounds.size(), 1u);
        EXPECT_EQ(recorder.sounds[0].name, "/x/Sounds/flip.wav");
        EXPECT_EQ(recorder.sounds[0].flags, row.passed);
    }
}

// The device count changes between the calls, so an answer remembered from the first call would
// fail here.
TEST(PlayWaveTest, CanPlayWaveAsksTheDeviceCountEveryTime) {
    SoundRecorder recorder(0);
    EXPECT_FALSE(CanPlayWave());
    recorder.devices = 2;
    EXPECT_TRUE(CanPlayWave());
    recorder.devices = 0;
    EXPECT_FALSE(CanPlayWave());
    EXPECT_EQ(recorder.deviceQueries, 3);
}

TEST(PlayWaveTest, EmptyEntriesAreNeverCalled) {
    SoundRecorder recorder;
    // Must be read after the recorder is made: it then holds the recorder's fakes, from which the
    // rows build incomplete pairs.
    const WaveFunctions fake = BoundWaveFunctions();
    const struct {
        int line;
        const char* label;
        WaveFunctions entries;
    } rows[] = {
        ROW("both empty", {}),
        ROW("device count empty", {fake.playSound, nullptr}),
    };
    for (const auto& row : rows) {
        TRACE_ROW(row);
        SetWaveFunctions(row.entries);
        EXPECT_FALSE(CanPlayWave()) << row.label;
    }
    // The opposite gap: the device count is there but the play entry is not, so PlayWave has to
    // return false without a call.
    SetWaveFunctions({nullptr, fake.waveOutGetNumDevs});
    EXPECT_FALSE(PlayWave("/x/Sounds/flip.wav", true, SND_FILENAME, 0));
    EXPECT_TRUE(recorder.sounds.empty());
}

TEST(LibraryTest, LoadWaveFunctionsBindsTheLibraryBesideTheProgram) {
    const WaveFunctions previous = BoundWaveFunctions();
    SetWaveFunctions({});
    LoadWaveFunctions();
    const WaveFunctions bound = BoundWaveFunctions();
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // skip it.
    SetWaveFunctions(previous);
    ASSERT_NE(bound.playSound, nullptr);
    ASSERT_NE(bound.waveOutGetNumDevs, nullptr);
    // Loads the same file a second time to compare addresses: equal ones show that the entries
    // were bound from the library in this folder.
    LibraryHandle library = LoadLibraryFile(BinFolder() + "/" + kWaveLibraryFile);
    EXPECT_EQ(reinterpret_cast<void*>(bound.playSound), FindLibrarySymbol(library, "PlaySoundA"));
    EXPECT_EQ(reinterpret_cast<void*>(bound.waveOutGetNumDevs),
              FindLibrarySymbol(library, "waveOutGetNumDevs"));
    FreeLibraryFile(library);
}

// The helper is started through a link in a temporary folder. It must report the real file, its
// real name, and a sound path beside the real file, not beside the link.
TEST(ProgramFileTest, LinksAreResolvedToTheRealProgram) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string real = BinFolder() + "/print_program_file";
    const std::string link = folder.path().toStdString() + "/linked-eval";
    std::filesystem::create_symlink(real, link);
    QProcess process;
    process.start(QString::fromStdString(link), {});
    ASSERT_TRUE(process.waitForFinished());
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n');
    // Guards the three index accesses below if the helper printed too little.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), real);
    EXPECT_EQ(lines[1].toStdString(), "print_program_file");
    EXPECT_EQ(lines[2].toStdString(), BinFolder() + "/Sounds/flip.wav");
}

}  // namespace
}  // namespace evalcalc
