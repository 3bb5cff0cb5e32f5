#include "sound/WavePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QThread>
#include <QtGlobal>
#include <atomic>

namespace evalcalc::wave {

namespace {

QPointer<QAudioSink> playing;

// Without a sound server, Qt Multimedia says so on standard error at the
// first sound ("PulseAudioService: pa_context_connect() failed", in Qt's
// default category, so no category rule reaches it). Here missing sound is
// silence by design, and the user of a window program has no use for the
// line. So while an entry of this module runs, what its thread says is
// dropped: only the audio stack speaks there then. Other threads' messages,
// and fatal ones, go on to the handler installed before.
class AudioStackQuiet {
  public:
    AudioStackQuiet() {
        quietThread = QThread::currentThread();
        previous = qInstallMessageHandler(&Drop);
    }
    ~AudioStackQuiet() {
        qInstallMessageHandler(previous);
        quietThread = nullptr;
    }
    AudioStackQuiet(const AudioStackQuiet&) = delete;
    AudioStackQuiet& operator=(const AudioStackQuiet&) = delete;

  private:
    static void Drop(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtFatalMsg && QThread::currentThread() == quietThread) {
            return;
        }
        previous.load()(type, context, text);
    }

    static inline std::atomic<QThread*> quietThread = nullptr;
    static inline std::atomic<QtMessageHandler> previous = nullptr;
};

// An entry of the module: the function, run with the audio stack quiet.
template <auto Function>
struct Entry;
template <typename Result, typename... Arguments, Result (*Function)(Arguments...)>
struct Entry<Function> {
    static Result Quietly(Arguments... arguments) {
        const AudioStackQuiet quiet;
        return Function(arguments...);
    }
};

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

constexpr PlayerEntries kEntries{&Entry<&DeviceCount>::Quietly, &Entry<&Supports>::Quietly,
                                 &Entry<&Play>::Quietly, &Entry<&Stop>::Quietly,
                                 &Entry<&Playing>::Quietly};

}  // namespace

}  // namespace evalcalc::wave

extern "C" __attribute__((visibility("default"))) const evalcalc::wave::PlayerEntries*
WavePlayerEntries() {
    return &evalcalc::wave::kEntries;
}
