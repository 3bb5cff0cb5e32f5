#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/MessageBox.h"
#include "runtime/PlayWave.h"
#include "runtime/RuntimeErrors.h"

namespace evalcalc::testing {

struct RecordedBox {
    std::string caption;
    std::string text;
    BoxIcon icon;
    bool operator==(const RecordedBox&) const = default;
};

// Records every message box instead of showing it; puts the previous box
// function back when it goes.
class BoxRecorder {
  public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<RecordedBox> boxes;

  private:
    MessageBoxFunction previous;
};

struct RecordedSound {
    std::string name;
    std::uint32_t flags;
};

// Binds recording fakes as the two wave entries; puts the previous entries
// back when it goes. One at a time: the entries are plain C function
// pointers, so the fakes reach the recorder through a global.
class SoundRecorder {
  public:
    explicit SoundRecorder(std::uint32_t devices = 1);
    ~SoundRecorder();
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    std::uint32_t devices;
    int playAnswer = 1;
    int deviceQueries = 0;
    std::vector<RecordedSound> sounds;
    // Runs inside every play call, to look at the world as the sound starts.
    std::function<void()> onPlay;

  private:
    WaveFunctions previous;
};

// Keeps the installed runtime-error reporter and puts it back.
class ReporterGuard {
  public:
    ReporterGuard();
    ~ReporterGuard();
    ReporterGuard(const ReporterGuard&) = delete;
    ReporterGuard& operator=(const ReporterGuard&) = delete;

  private:
    RuntimeErrorReporter previous;
};

}  // namespace evalcalc::testing
