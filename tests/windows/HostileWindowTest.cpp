// The windows under input no user would give them: a megabyte of clipboard
// pasted into the calculator, a program folder without its sound library or
// its Sounds folder, sound files that are no waves, and a change of the
// locale while a window is open. Each ends in the answer of the rules (a
// display, silence, the new separator) without a crash or a hang.
//
// The binary lies in a folder of its own, so that the tests can put a sound
// library and a Sounds folder beside it, or take them away. It runs with the
// locale de_DE (decimal separator ","), which the locale test switches to;
// every other test sets "." itself.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eval_window/TfrmEval.h"
#include "platform/Application.h"
#include "platform/LocaleSettings.h"
#include "platform/PlayWave.h"
#include "platform/ProgramFile.h"
#include "runtime/Build.h"
#include "runtime/Faults.h"
#include "tests/calculator/CalculatorDriver.h"
#include "tests/support/CalculatorModel.h"
#include "tests/support/Recorders.h"
#include "tests/support/TableRow.h"
#include "tests/support/WindowTest.h"

namespace evalcalc::testing {
namespace {

namespace fs = std::filesystem;

constexpr qsizetype kMegabyte = 1 << 20;
constexpr Build kBothBuilds[] = {Build::First, Build::Second};

std::string Boxes(const BoxRecorder& recorder) {
    std::string joined;
    for (const RecordedBox& box : recorder.boxes) {
        joined += (joined.empty() ? "" : "|") + box.caption;
    }
    return joined;
}

// Bytes from a fixed seed: std::mt19937's sequence is the same everywhere.
QByteArray RandomBytes(qsizetype size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

class HostileWindowTest : public WindowTest {};

// --- A megabyte of clipboard ------------------------------------------------

struct PasteRow {
    int line;
    const char* what;
    std::function<QString()> clipboard;
    std::function<std::string()> display;
};

// Operators after a long run of digits leave the display as it is: each one
// reads the same digits again, which must not cost the length of the display
// every time.
TEST_F(HostileWindowTest, AMegabyteOfTextPastedIntoTheCalculator) {
    const std::vector<PasteRow> rows = {
        ROW(
            "one digit", [] { return QString(kMegabyte, QChar('7')); },
            [] { return std::string(kMegabyte, '7'); }),
        ROW(
            "digits, then as many operators",
            [] {
                return QString(kMegabyte / 2, QChar('7')) + QString("+-*/").repeated(kMegabyte / 8);
            },
            [] { return std::string(kMegabyte / 2, '7'); }),
        ROW(
            "1+ over and over, then =", [] { return QString("1+").repeated(kMegabyte / 2) + "="; },
            [] { return std::string("2"); }),
        ROW(
            "spaces only", [] { return QString(kMegabyte, QChar(' ')); },
            [] { return std::string("0"); }),
        ROW(
            "NUL characters, each empties the display \"0\"",
            [] { return QString(kMegabyte, QChar(u'\0')); }, [] { return std::string(); }),
    };
    for (const PasteRow& row : rows) {
        TRACE_ROW(row);
        const QString clipboard = row.clipboard();
        for (const Build build : kBothBuilds) {
            SCOPED_TRACE(std::string(row.what) + ", " + BuildName(build));
            boxes.boxes.clear();
            QGuiApplication::clipboard()->setText(clipboard);
            CalculatorDriver calculator(build);
            calculator.Perform("<Ctrl+P>");
            EXPECT_EQ(calculator.Display(), row.display());
            EXPECT_EQ(calculator.Focus(), "=");
            EXPECT_EQ(Boxes(boxes), "");
            calculator.Perform("C 2 + 3 =");
            EXPECT_EQ(calculator.Display(), "5") << "the calculator carries on";
        }
    }
}

// Random bytes have no answer worked out by hand: the display, the focus and
// the "Operation Aborted" boxes must be those of the second model of the
// keyboard path, and no other box may open.
TEST_F(HostileWindowTest, AMegabyteOfBinaryPastedIntoTheCalculator) {
    const QByteArray bytes = RandomBytes(kMegabyte, 20240603);
    const struct {
        int line;
        const char* what;
        QString text;
    } clipboards[] = {
        ROW("bytes as Latin-1 text", QString::fromLatin1(bytes)),
        ROW("bytes as UTF-8 text", QString::fromUtf8(bytes)),
    };
    for (const auto& clipboard : clipboards) {
        TRACE_ROW(clipboard);
        for (const Build build : kBothBuilds) {
            SCOPED_TRACE(std::string(clipboard.what) + ", " + BuildName(build));
            boxes.boxes.clear();
            QGuiApplication::clipboard()->setText(clipboard.text);
            fuzz::CalculatorModel model(build);
            model.Pasted(QGuiApplication::clipboard()->text());
            CalculatorDriver calculator(build);
            calculator.Perform("<Ctrl+P>");
            EXPECT_EQ(calculator.Display(), model.display);
            EXPECT_EQ(calculator.Focus(), model.focus);
            EXPECT_EQ(boxes.boxes.size(), static_cast<std::size_t>(model.abortedBoxes));
            for (const RecordedBox& box : boxes.boxes) {
                EXPECT_EQ(box.caption, "Operation Aborted");
            }
            calculator.Perform("C 2 + 3 =");
            EXPECT_EQ(calculator.Display(), "5") << "the calculator carries on";
        }
    }

    // A clipboard that holds a megabyte of data but no text pastes nothing.
    auto* binary = new QMimeData;
    binary->setData("application/octet-stream", bytes);
    QGuiApplication::clipboard()->setMimeData(binary);
    CalculatorDriver calculator(Build::First);
    calculator.Perform("<Ctrl+P>");
    EXPECT_EQ(calculator.Display(), "0");
}

// --- The evaluator's sounds -------------------------------------------------

// The sound library and the Sounds folder beside this test program.
fs::path ProgramFolder() {
    return fs::path(ProgramFilePath()).parent_path();
}
fs::path LibraryBeside() {
    return ProgramFolder() / kWaveLibraryFile;
}
fs::path SoundsFolder() {
    return ProgramFolder() / "Sounds";
}

void PutLibraryBeside() {
    fs::copy_file(EVALCALC_WAVE_LIBRARY, LibraryBeside(), fs::copy_options::overwrite_existing);
    fs::copy_file(EVALCALC_WAVE_PLAYER, ProgramFolder() / fs::path(EVALCALC_WAVE_PLAYER).filename(),
                  fs::copy_options::overwrite_existing);
}

class EvaluatorSoundTest : public HostileWindowTest {
  protected:
    void SetUp() override {
        fs::remove_all(SoundsFolder());
        SetWaveFunctions({});
    }
    void TearDown() override {
        SetWaveFunctions({});
        fs::remove_all(SoundsFolder());
    }

    // Types into Text1 (each key plays the typing sound) and evaluates.
    std::string TypeAndEvaluate(const char* text) {
        const auto window = OpenWindow<TfrmEval>(Build::First);
        window->Text1->setText("");
        window->Text1->setFocus();
        for (const char c : std::string(text)) {
            QTest::keyClick(window->windowHandle(), c);
        }
        QTest::mouseClick(window->cmdEval, Qt::LeftButton);
        return window->txtResult->text().toStdString();
    }

    // What the library's play entry answers for the evaluator's sound, called
    // directly: without a sound device the window would not call it at all.
    int PlayEvaluateSound() {
        const PlaySoundEntry play = BoundWaveFunctions().playSound;
        EXPECT_NE(play, nullptr);
        return play == nullptr ? -1
                               : play(SoundPath("Sounds/pff.Wav").c_str(), nullptr,
                                      SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
    }
};

// First in this file: a library once loaded stays loaded for the process.
TEST_F(EvaluatorSoundTest, WithoutItsSoundLibraryTheFirstBuildIsSilent) {
    fs::remove(LibraryBeside());
    LoadWaveFunctions();
    EXPECT_EQ(BoundWaveFunctions().playSound, nullptr);
    EXPECT_EQ(BoundWaveFunctions().waveOutGetNumDevs, nullptr);
    EXPECT_FALSE(CanPlayWave());
    EXPECT_EQ(TypeAndEvaluate("2*3"), "6");
    EXPECT_EQ(Boxes(boxes), "");
}

TEST_F(EvaluatorSoundTest, WithoutItsSoundsFolderTheFirstBuildIsSilent) {
    PutLibraryBeside();
    LoadWaveFunctions();
    EXPECT_EQ(PlayEvaluateSound(), 0);
    EXPECT_EQ(TypeAndEvaluate("2*3"), "6");
    EXPECT_EQ(Boxes(boxes), "");
}

void WriteFile(const fs::path& file, const QByteArray& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

QByteArray LittleEndian32(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A RIFF WAVE file whose "fmt " chunk states the encoding, channels and bits.
QByteArray Wave(std::uint16_t encoding, std::uint16_t channels, std::uint16_t bits,
                const QByteArray& samples) {
    QByteArray format;
    format += QByteArray(1, static_cast<char>(encoding)) + QByteArray(1, '\0');
    format += QByteArray(1, static_cast<char>(channels)) + QByteArray(1, '\0');
    format += LittleEndian32(8000) + LittleEndian32(8000u * channels * bits / 8);
    format += QByteArray(1, static_cast<char>(channels * bits / 8)) + QByteArray(1, '\0');
    format += QByteArray(1, static_cast<char>(bits)) + QByteArray(1, '\0');
    QByteArray body = "WAVE";
    body += "fmt " + LittleEndian32(16) + format;
    body += "data" + LittleEndian32(static_cast<std::uint32_t>(samples.size())) + samples;
    return "RIFF" + LittleEndian32(static_cast<std::uint32_t>(body.size())) + body;
}

struct SoundFileRow {
    int line;
    const char* what;
    std::function<void(const fs::path& file)> make;
};

// Whatever lies at the sound's place, the play entry starts nothing (0) and
// the evaluator goes on as if the file were missing.
TEST_F(EvaluatorSoundTest, SoundFilesThatAreNoWavesAreSilence) {
    const std::vector<SoundFileRow> rows = {
        ROW("an empty file", [](const fs::path& file) { WriteFile(file, {}); }),
        ROW("a text file", [](const fs::path& file) { WriteFile(file, "not a wave\n"); }),
        ROW("a megabyte of random bytes",
            [](const fs::path& file) { WriteFile(file, RandomBytes(kMegabyte, 20240604)); }),
        ROW("a RIFF header alone", [](const fs::path& file) { WriteFile(file, "RIFF"); }),
        ROW("RIFF WAVE without chunks",
            [](const fs::path& file) { WriteFile(file, "RIFF" + LittleEndian32(4) + "WAVE"); }),
        ROW("a chunk that claims 4 GB",
            [](const fs::path& file) {
                WriteFile(file, "RIFF" + LittleEndian32(0xFFFFFFFF) + "WAVEfmt " +
                                    LittleEndian32(0xFFFFFFFF) + "0123456789abcdef");
            }),
        ROW("an encoding other than PCM (ADPCM)",
            [](const fs::path& file) { WriteFile(file, Wave(2, 1, 4, QByteArray(800, '\x11'))); }),
        ROW("no channels",
            [](const fs::path& file) { WriteFile(file, Wave(1, 0, 16, QByteArray(800, '\0'))); }),
        ROW("24-bit samples",
            [](const fs::path& file) { WriteFile(file, Wave(1, 1, 24, QByteArray(801, '\0'))); }),
        ROW("a folder in the file's place",
            [](const fs::path& file) { fs::create_directory(file); }),
        ROW("a link to nowhere",
            [](const fs::path& file) { fs::create_symlink(SoundsFolder() / "missing", file); }),
        ROW("a named pipe, which would block a reader",
            [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }),
        ROW("a link to an endless device",
            [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }),
    };
    PutLibraryBeside();
    LoadWaveFunctions();
    for (const SoundFileRow& row : rows) {
        TRACE_ROW(row);
        SCOPED_TRACE(row.what);
        fs::remove_all(SoundsFolder());
        fs::create_directory(SoundsFolder());
        row.make(SoundsFolder() / "pff.Wav");
        row.make(SoundsFolder() / "flip.wav");
        EXPECT_EQ(PlayEvaluateSound(), 0);
        EXPECT_EQ(TypeAndEvaluate("2*3"), "6");
        EXPECT_EQ(Boxes(boxes), "");
    }
}

// --- A change of the locale while a window is open ------------------------

// The test program runs with the locale de_DE; the windows open while the
// separator is still "."; then the system announces a settings change
// (QEvent::LocaleChange), and the application reads the separator again.
void AnnounceLocaleChange() {
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    ASSERT_EQ(DecimalSeparator(), ",") << "the test program must run with LC_ALL=de_DE.UTF-8";
}

TEST_F(HostileWindowTest, TheEvaluatorFollowsALocaleChange) {
    const auto window = OpenWindow<TfrmEval>(Build::First);
    ASSERT_TRUE(window->isActiveWindow());
    const auto evaluate = [&](const char* text) {
        window->Text1->setText(text);
        QTest::mouseClick(window->cmdEval, Qt::LeftButton);
        return window->txtResult->text().toStdString();
    };
    EXPECT_EQ(evaluate("1/2"), "0.5");
    AnnounceLocaleChange();
    EXPECT_EQ(window->txtResult->text().toStdString(), "0.5") << "a shown result stays";
    EXPECT_EQ(evaluate("1/2"), "0,5");
    EXPECT_EQ(evaluate("1.5+1,5"), "3") << "typed numbers read alike in every locale";
}

// The calculator reads back what it showed before the change (0.5) and what
// it shows after it (2,5). A reading of the display is kept only while the
// separator stays: when "," goes back to ".", the first build reads a shown
// 2,5 as 2 (its reading stops at ","), the second build as 2.5.
TEST_F(HostileWindowTest, TheCalculatorFollowsALocaleChange) {
    for (const Build build : kBothBuilds) {
        SCOPED_TRACE(BuildName(build));
        SetDecimalSeparator(".");
        CalculatorDriver calculator(build);
        calculator.Perform("1 / 2 =");
        EXPECT_EQ(calculator.Display(), "0.5");
        AnnounceLocaleChange();
        calculator.Perform("+ 2 =");
        EXPECT_EQ(calculator.Display(), "2,5");
        calculator.Perform("*");
        SetDecimalSeparator(".");
        calculator.Perform("* 2 =");
        EXPECT_EQ(calculator.Display(), build == Build::First ? "4" : "5");
        EXPECT_EQ(Boxes(boxes), "");
    }
}

}  // namespace
}  // namespace evalcalc::testing
