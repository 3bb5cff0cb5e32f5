/*
 * Routes the two wave entries into the active recorder, which answers with its own playAnswer and
 * devices.
 */
#include "tests/support/SoundRecorder.h"

namespace evalcalc::testing {

namespace {

SoundRecorder* activeSoundRecorder = nullptr;

int RecordPlaySound(const char* name, void*, std::uint32_t flags) {
    // Stored before onPlay runs, so the callback already finds this sound in the list.
    activeSoundRecorder->sounds.push_back({name, flags});
    if (activeSoundRecorder->onPlay) {
        activeSoundRecorder->onPlay();
    }
    return activeSoundRecorder->playAnswer;
}

std::uint32_t RecordDeviceQuery() {
    ++activeSoundRecorder->deviceQueries;
    return activeSoundRecorder->devices;
}

}  // namespace

SoundRecorder::SoundRecorder(std::uint32_t devices)
    : devices(devices), previous(BoundWaveFunctions()) {
    // The pointer is set before the fakes are bound, since they dereference it.
    activeSoundRecorder = this;
    SetWaveFunctions({&RecordPlaySound, &RecordDeviceQuery});
}

SoundRecorder::~SoundRecorder() {
    SetWaveFunctions(previous);
    activeSoundRecorder = nullptr;
}

}  // namespace evalcalc::testing
