// Time per character of pasting a long run of digits into the calculator's
// display. Paste feeds every character through the key handler, so each
// character must cost the same whatever the display already holds: the time
// per character must stay flat across the sizes.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "calculator/TfrmCalcu.h"
#include "platform/Application.h"

namespace {

void PasteDigits(benchmark::State& state) {
    const auto length = static_cast<qsizetype>(state.range(0));
    evalcalc::TfrmCalcu window(evalcalc::Build::First);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        state.SkipWithError("the window did not become active");
        return;
    }
    auto* paste = window.findChild<QAction*>("mnuPaste");
    auto* clear = window.findChild<QPushButton*>("cmdCancel_1");
    auto* display = window.findChild<QLineEdit*>("txtDisplay");
    QGuiApplication::clipboard()->setText(QString(length, QChar('7')));
    for (auto _ : state) {
        state.PauseTiming();
        clear->click();
        state.ResumeTiming();
        paste->trigger();
    }
    if (display->text().size() != length) {
        state.SkipWithError("the display does not hold the pasted digits");
    }
    // Seconds per character, shown with an SI prefix ("1.2u" is 1.2 µs).
    state.counters["per_char"] =
        benchmark::Counter(static_cast<double>(length) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(PasteDigits)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    evalcalc::Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
