#include "platform/WaveOut.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>

namespace {

constexpr std::uint32_t kFileNameFlag = 0x20000;

// Qt 6.4's PulseAudio output loses roughly the first 20 ms of a stream and
// starts none that is shorter than about 0.2 s (QSoundEffect included, which
// is why it is not used here). So every sound is played with silence before
// and after it.
constexpr int kLeadInMilliseconds = 50;
constexpr int kShortestStreamMilliseconds = 300;

struct Wave {
    QAudioFormat format;
    QByteArray samples;
};

// Reads a RIFF WAVE file of PCM (8, 16 or 32 bits) or 32-bit float samples.
// Anything else, or a file that cannot be read, gives an invalid format.
Wave ReadWave(const char* name) {
    Wave wave;
    const QString fileName = QString::fromLocal8Bit(name);
    // Only a regular file is read: opening a named pipe would block the
    // caller until something writes to it, and a device such as /dev/zero
    // never ends.
    if (!QFileInfo(fileName).isFile()) {
        return wave;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return wave;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return wave;
    }
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    quint16 encoding = 0, channels = 0, bits = 0;
    quint32 rate = 0;
    bool haveFormat = false, haveSamples = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(data + at + 4);
        const qsizetype body = at + 8;
        if (size > bytes.size() - body) {
            break;
        }
        if (id == "fmt " && size >= 16) {
            encoding = qFromLittleEndian<quint16>(data + body);
            channels = qFromLittleEndian<quint16>(data + body + 2);
            rate = qFromLittleEndian<quint32>(data + body + 4);
            bits = qFromLittleEndian<quint16>(data + body + 14);
            haveFormat = true;
        } else if (id == "data") {
            wave.samples = bytes.mid(body, size);
            haveSamples = true;
        }
        at = body + size + (size % 2);
    }
    if (!haveFormat || !haveSamples || channels == 0 || rate == 0) {
        return wave;
    }
    QAudioFormat::SampleFormat sampleFormat = QAudioFormat::Unknown;
    if (encoding == 1 && bits == 8) {
        sampleFormat = QAudioFormat::UInt8;
    } else if (encoding == 1 && bits == 16) {
        sampleFormat = QAudioFormat::Int16;
    } else if (encoding == 1 && bits == 32) {
        sampleFormat = QAudioFormat::Int32;
    } else if (encoding == 3 && bits == 32) {
        sampleFormat = QAudioFormat::Float;
    }
    wave.format.setSampleFormat(sampleFormat);
    wave.format.setChannelCount(channels);
    wave.format.setSampleRate(static_cast<int>(rate));
    return wave;
}

QByteArray WithSilenceAround(const Wave& wave) {
    const QAudioFormat& format = wave.format;
    const char silence = format.sampleFormat() == QAudioFormat::UInt8 ? '\x80' : '\0';
    const auto bytesFor = [&format](int milliseconds) {
        return static_cast<qsizetype>(format.bytesForDuration(qint64{milliseconds} * 1000));
    };
    QByteArray stream(bytesFor(kLeadInMilliseconds), silence);
    stream += wave.samples;
    if (stream.size() < bytesFor(kShortestStreamMilliseconds)) {
        stream += QByteArray(bytesFor(kShortestStreamMilliseconds) - stream.size(), silence);
    }
    return stream;
}

QPointer<QAudioSink> playing;

void StopPlaying() {
    if (playing) {
        playing->stop();
        playing->deleteLater();
    }
    playing = nullptr;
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
    if ((flags & kFileNameFlag) == 0) {
        return 0;
    }
    const Wave wave = ReadWave(name);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!wave.format.isValid() || device.isNull() || !device.isFormatSupported(wave.format)) {
        return 0;
    }
    auto* sink = new QAudioSink(device, wave.format, QCoreApplication::instance());
    auto* stream = new QBuffer(sink);
    stream->setData(WithSilenceAround(wave));
    stream->open(QIODevice::ReadOnly);
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        if (state == QAudio::IdleState) {
            sink->stop();
        }
    });
    sink->start(stream);
    if (sink->error() != QAudio::NoError) {
        sink->deleteLater();
        return 0;
    }
    playing = sink;
    return 1;
}

__attribute__((visibility("default"))) std::uint32_t waveOutGetNumDevs() {
    return static_cast<std::uint32_t>(QMediaDevices::audioOutputs().size());
}
}
