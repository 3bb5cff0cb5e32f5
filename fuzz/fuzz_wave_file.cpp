// The wave library's PlaySoundA on arbitrary file contents: whatever lies at
// a sound's place, it answers 0 or 1 (a sound started), without reading
// outside the file's bytes, and leaves nothing playing when it answers 0.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"

extern "C" int PlaySoundA(const char* name, void* module, std::uint32_t flags);

namespace {

constexpr std::uint32_t kFileName = 0x20000;
constexpr std::uint32_t kNoDefault = 0x2;
constexpr std::uint32_t kAsynchronous = 0x1;

std::string soundFile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* application = new QCoreApplication(*argc, *argv);
    static_cast<void>(application);
    soundFile = (QDir::tempPath() + "/evalcalc-fuzz-" +
                 QString::number(QCoreApplication::applicationPid()) + ".wav")
                    .toStdString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    QFile file(QString::fromStdString(soundFile));
    evalcalc::fuzz::Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate),
                            "the sound file can be written", input);
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    const int started =
        PlaySoundA(soundFile.c_str(), nullptr, kFileName | kNoDefault | kAsynchronous);
    evalcalc::fuzz::Require(started == 0 || started == 1, "PlaySoundA answers 0 or 1", input);
    PlaySoundA(nullptr, nullptr, 0);
    return 0;
}
