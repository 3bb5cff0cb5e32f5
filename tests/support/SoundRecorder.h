#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/PlayWave.h"

namespace evalcalc::testing {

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

}  // namespace evalcalc::testing
