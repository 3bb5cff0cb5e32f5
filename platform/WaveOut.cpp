#include "platform/WaveOut.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <cstring>
#include <fstream>

namespace {

constexpr std::uint32_t kFileNameFlag = 0x20000;

QPointer<QSoundEffect> playing;

void StopPlaying() {
    if (playing) {
        playing->stop();
        playing->deleteLater();
    }
    playing = nullptr;
}

// QSoundEffect reads its file in the background and reports a bad one only
// later, so the caller's answer comes from a look at the RIFF header.
bool IsReadableWave(const char* name) {
    std::ifstream file(name, std::ios::binary);
    char header[12] = {};
    if (!file.read(header, sizeof header)) {
        return false;
    }
    return std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int PlaySoundA(const char* name, void*,
                                                      std::uint32_t flags) {
    if (QCoreApplication::instance() == nullptr) {
        return 0;
    }
    StopPlaying();
    if (name == nullptr) {
        return 1;
    }
    if ((flags & kFileNameFlag) == 0 || !IsReadableWave(name)) {
        return 0;
    }
    playing = new QSoundEffect(QCoreApplication::instance());
    playing->setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(name)));
    playing->play();
    return 1;
}

__attribute__((visibility("default"))) std::uint32_t waveOutGetNumDevs() {
    return static_cast<std::uint32_t>(QMediaDevices::audioOutputs().size());
}
}
