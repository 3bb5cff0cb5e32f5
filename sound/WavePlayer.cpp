#include "sound/WavePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>

namespace evalcalc::wave {

namespace {

QPointer<QAudioSink> playing;

QAudioFormat ToQt(const Format& format) {
    QAudioFormat qt;
    switch (format.sample) {
        case SampleFormat::UnsignedByte:
            qt.setSampleFormat(QAudioFormat::UInt8);
            break;
        case SampleFormat::SignedShort:
            qt.setSampleFormat(QAudioFormat::Int16);
            break;
        case SampleFormat::Float:
            qt.setSampleFormat(QAudioFormat::Float);
            break;
    }
    qt.setChannelCount(format.channels);
    qt.setSampleRate(static_cast<int>(format.rate));
    return qt;
}

std::uint32_t DeviceCount() {
    return static_cast<std::uint32_t>(QMediaDevices::audioOutputs().size());
}

bool Supports(const Format& format) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    return !device.isNull() && device.isFormatSupported(ToQt(format));
}

void Stop() {
    if (playing) {
        playing->stop();
        playing->deleteLater();
    }
    playing = nullptr;
}

bool Play(const Format& format, const char* bytes, std::size_t size) {
    Stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || QCoreApplication::instance() == nullptr) {
        return false;
    }
    auto* sink = new QAudioSink(device, ToQt(format), QCoreApplication::instance());
    auto* stream = new QBuffer(sink);
    stream->setData(bytes, static_cast<qsizetype>(size));
    stream->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState) {
            sink->stop();
        }
    });
    sink->start(stream);
    if (sink->error() != QAudio::NoError) {
        sink->deleteLater();
        return false;
    }
    playing = sink;
    return true;
}

bool Playing() {
    return playing && playing->state() == QAudio::ActiveState;
}

constexpr PlayerEntries kEntries{&DeviceCount, &Supports, &Play, &Stop, &Playing};

}  // namespace

}  // namespace evalcalc::wave

extern "C" __attribute__((visibility("default"))) const evalcalc::wave::PlayerEntries*
WavePlayerEntries() {
    return &evalcalc::wave::kEntries;
}
