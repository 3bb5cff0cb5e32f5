#include "sound/WaveOut.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <memory>
#include <string>
#include <vector>

#include "sound/SoundFlags.h"
#include "sound/WaveFile.h"
#include "sound/WavePlayer.h"

namespace {

using namespace evalcalc::wave;

// Qt 6.4's PulseAudio output loses roughly the first 20 ms of a stream and
// starts none that is shorter than about 0.2 s (QSoundEffect included, which
// is why it is not used here). So every sound is played with silence before
// and after it.
constexpr int kLeadInMilliseconds = 50;
constexpr int kShortestStreamMilliseconds = 300;

// The player module beside this library, loaded at the first call that
// needs it and kept for good; null when it cannot be loaded.
const PlayerEntries* loadedPlayer = nullptr;

const PlayerEntries* Player() {
    static const bool tried = [] {
        Dl_info self{};
        if (dladdr(reinterpret_cast<void*>(&Player), &self) == 0 || self.dli_fname == nullptr) {
            return true;
        }
        std::string path = self.dli_fname;
        path = path.substr(0, path.rfind('/') + 1) + kPlayerLibraryFile;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            return true;
        }
        const auto entry = reinterpret_cast<PlayerEntriesFunction>(dlsym(module, kPlayerEntryName));
        loadedPlayer = entry == nullptr ? nullptr : entry();
        return true;
    }();
    static_cast<void>(tried);
    return loadedPlayer;
}

// Reads sound files on a thread of its own, so that no key press or Evaluate
// waits for a file, and hands the samples to the player on the GUI thread.
// A new sound makes every earlier one obsolete, read or not. Owned by the
// application; its end waits for a read under way (at most kLargestFile).
class SoundService : public QObject {
  public:
    explicit SoundService(QObject* application) : QObject(application) {
        readers.setMaxThreadCount(1);
    }
    ~SoundService() override {
        readers.clear();
        readers.waitForDone();
    }

    void Stop() {
        ++generation;
        readers.clear();
        reading = false;
        if (loadedPlayer != nullptr) {
            loadedPlayer->stop();
        }
    }

    void Play(const std::string& path, const Layout& layout) {
        const unsigned number = generation;
        reading = true;
        readers.start([this, path, layout, number] {
            auto stream = std::make_shared<std::vector<char>>(
                ReadStream(path, layout, kLeadInMilliseconds, kShortestStreamMilliseconds));
            QMetaObject::invokeMethod(
                this,
                [this, stream, layout, number] {
                    if (number != generation) {
                        return;
                    }
                    reading = false;
                    const PlayerEntries* player = Player();
                    if (!stream->empty() && player != nullptr) {
                        player->play(layout.format, stream->data(), stream->size());
                    }
                },
                Qt::QueuedConnection);
        });
    }

    bool Busy() const { return reading || (loadedPlayer != nullptr && loadedPlayer->playing()); }

  private:
    QThreadPool readers;
    unsigned generation = 0;
    bool reading = false;
};

QPointer<SoundService> service;

SoundService& Service() {
    if (!service) {
        service = new SoundService(QCoreApplication::instance());
    }
    return *service;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int PlaySoundA(const char* name, void*,
                                                      std::uint32_t flags) {
    if (QCoreApplication::instance() == nullptr) {
        return 0;
    }
    Service().Stop();
    if (name == nullptr) {
        return 1;
    }
    if ((flags & evalcalc::SND_FILENAME) == 0) {
        return 0;
    }
    const Header header = ReadHeader(name);
    if (header.verdict != Verdict::Playable) {
        return 0;
    }
    const PlayerEntries* player = Player();
    if (player == nullptr || player->deviceCount() == 0 ||
        !player->supports(header.layout.format)) {
        return 0;
    }
    Service().Play(name, header.layout);
    return 1;
}

__attribute__((visibility("default"))) std::uint32_t waveOutGetNumDevs() {
    const PlayerEntries* player = Player();
    return player == nullptr ? 0 : player->deviceCount();
}

__attribute__((visibility("default"))) int WaveOutBusy() {
    return service && service->Busy() ? 1 : 0;
}
}
