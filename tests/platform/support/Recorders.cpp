/*
 * Replaces the process-wide message box and wave functions with recording ones and restores the
 * old ones on destruction. Guards of the same kind must therefore end in reverse order of their
 * creation.
 */
#include "Recorders.h"

#include <utility>

namespace evalcalc::testing {

namespace {

SoundRecorder* activeSoundRecorder = nullptr;

int RecordPlaySound(const char* name, void*, std::uint32_t flags) {
    // Recorded before onPlay runs, so the callback already finds this sound in the list.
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

BoxRecorder::BoxRecorder()
    : previous(SetMessageBoxFunction(
          [this](const std::string& caption, const std::string& text, BoxIcon icon) {
              boxes.push_back({caption, text, icon});
          })) {}

BoxRecorder::~BoxRecorder() {
    SetMessageBoxFunction(std::move(previous));
}

SoundRecorder::SoundRecorder(std::uint32_t devices)
    : devices(devices), previous(BoundWaveFunctions()) {
    activeSoundRecorder = this;
    SetWaveFunctions({&RecordPlaySound, &RecordDeviceQuery});
}

SoundRecorder::~SoundRecorder() {
    SetWaveFunctions(previous);
    activeSoundRecorder = nullptr;
}

// The setter hands back the old reporter, so setting null reads it; the constructor body
// reinstalls it at once.
ReporterGuard::ReporterGuard() : previous(SetRuntimeErrorReporter(nullptr)) {
    SetRuntimeErrorReporter(previous);
}

ReporterGuard::~ReporterGuard() {
    SetRuntimeErrorReporter(std::move(previous));
}

}  // namespace evalcalc::testing
