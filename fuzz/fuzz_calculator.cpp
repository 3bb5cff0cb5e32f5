// The calculator's key handler and paste on arbitrary character sequences,
// headless (offscreen), against the second model of its keyboard path in
// CalculatorModel.h.
//
// Input: the first byte picks the build (bit 0), whether the sequence starts
// typed or pasted (bit 1), and whether pasted bytes are read as Latin-1 or as
// UTF-8 (bit 2, so that characters without an 8-bit code occur). The byte
// 0xFE switches between typing and pasting; each pasted run goes through the
// clipboard and the Edit menu's Paste at once. A typed byte that is not one
// of a small alphabet of keys is mapped onto it, so that nearly every typed
// key is one that the handler acts on.
//
// Two windows, one per build, serve every input; each input starts the window
// over first, and the window must then look new to the model.
//
// After every typed key and every paste: the display, the memory indicator
// and the focused control are the model's, the boxes that opened are the
// model's "Operation Aborted" boxes (any other box means a fault escaped a
// handler), and no exception leaves the event loop.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/TfrmCalcu.h"
#include "fuzz/CalculatorModel.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Application.h"
#include "runtime/Build.h"
#include "runtime/LocaleSettings.h"
#include "runtime/MessageBoxHook.h"
#include "tests/support/Recorders.h"

namespace evalcalc {
namespace {

using fuzz::CalculatorModel;
using fuzz::Require;

// Installed for good by LLVMFuzzerInitialize.
testing::BoxRecorder* boxRecorder = nullptr;

std::string FocusName() {
    const QWidget* focused = QApplication::focusWidget();
    if (const auto* button = qobject_cast<const QPushButton*>(focused)) {
        return button->text().toStdString();
    }
    return focused == nullptr ? "(none)" : focused->objectName().toStdString();
}

// The display and the memory indicator of each window, found once: a
// search of the window's children after every key cost more than the key.
struct Controls {
    const QLineEdit* display;
    const QLabel* memory;
};

const Controls& ControlsOf(const TfrmCalcu& window) {
    static std::map<const TfrmCalcu*, Controls> found;
    auto at = found.find(&window);
    if (at == found.end()) {
        at = found
                 .emplace(&window, Controls{window.findChild<QLineEdit*>("txtDisplay"),
                                            window.findChild<QLabel*>("lblMem")})
                 .first;
    }
    return at->second;
}

void Compare(const TfrmCalcu& window, const CalculatorModel& model, std::string_view input) {
    const Controls& controls = ControlsOf(window);
    const std::string shown = controls.display->text().toStdString();
    if (shown != model.display) {
        std::fprintf(stderr, "display %s, model %s\n", shown.c_str(), model.display.c_str());
    }
    Require(shown == model.display, "the display is the model's", input);
    Require(controls.memory->text().isEmpty(),
            "keys never touch the memory indicator", input);
    Require(FocusName() == model.focus, "the focus is where the model has it", input);
    for (const testing::RecordedBox& box : boxRecorder->boxes) {
        Require(box.caption == "Operation Aborted", "only \"=\" opens a box", input);
    }
    Require(static_cast<int>(boxRecorder->boxes.size()) == model.abortedBoxes,
            "\"=\" opens a box exactly when it faults", input);
}

constexpr std::string_view kTypedKeys = "0123456789.+-*/=\b\b0.a,%E";
constexpr unsigned char kSwitch = 0xFE;

}  // namespace
}  // namespace evalcalc

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace evalcalc;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* application = new Application(*argc, *argv);
    application->SetTitle("Calculator");
    boxRecorder = new testing::BoxRecorder;
    SetDecimalSeparator(".");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace evalcalc;
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Build build = (data[0] & 1) != 0 ? Build::Second : Build::First;
    bool pasting = (data[0] & 2) != 0;
    const bool utf8 = (data[0] & 4) != 0;

    // One window per build for the whole run, started over for each input:
    // a new window per input would cost far more than the input itself.
    // Never destroyed: like the application object they outlive the run.
    static TfrmCalcu* windows[2] = {nullptr, nullptr};
    TfrmCalcu*& window = windows[build == Build::Second ? 1 : 0];
    if (window == nullptr) {
        window = new TfrmCalcu(build);
        window->show();
    }
    window->StartOver();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        Require(QTest::qWaitForWindowActive(window), "the window becomes active", input);
    }
    boxRecorder->boxes.clear();
    CalculatorModel model(build);
    Compare(*window, model, input);
    QAction* paste = window->findChild<QAction*>("mnuPaste");

    std::string run;
    const auto pasteRun = [&] {
        const QString text =
            utf8 ? QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size()))
                 : QString::fromLatin1(run.data(), static_cast<qsizetype>(run.size()));
        QGuiApplication::clipboard()->setText(text);
        const QString held = QGuiApplication::clipboard()->text();
        paste->trigger();
        model.Pasted(held);
        Compare(*window, model, input);
        run.clear();
    };
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == kSwitch) {
            if (pasting) {
                pasteRun();
            }
            pasting = !pasting;
        } else if (pasting) {
            run.push_back(static_cast<char>(data[i]));
        } else {
            const char byte = static_cast<char>(data[i]);
            const char key = kTypedKeys.find(byte) != std::string_view::npos
                                 ? byte
                                 : kTypedKeys[data[i] % kTypedKeys.size()];
            QTest::keyClick(window->windowHandle(), key);
            model.Typed(static_cast<unsigned char>(key));
            Compare(*window, model, input);
        }
    }
    if (pasting && !run.empty()) {
        pasteRun();
    }
    return 0;
}
