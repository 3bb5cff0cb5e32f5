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
// handler), and no exception leaves the event loop. At the end of each input
// the events that the keys posted are processed and the window is compared
// once more, so that nothing the handlers left for later goes unchecked.
//
// Speed (a long campaign runs ten million inputs): the windows are shown and
// active but never paint, since every invariant reads widget state and
// painting cost three times the keys themselves; a key goes in through the
// window system's entry (press and release, the way a platform plugin
// delivers it, shortcut map included) without QTest's event-loop pass after
// each half of it; the controls that the comparison reads are found once.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/TfrmCalcu.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Application.h"
#include "platform/LocaleSettings.h"
#include "platform/MessageBoxHook.h"
#include "runtime/Build.h"
#include "tests/support/CalculatorModel.h"
#include "tests/support/Recorders.h"

namespace evalcalc {
namespace {

using fuzz::CalculatorModel;
using fuzz::Fail;
using fuzz::Require;

// Installed for good by LLVMFuzzerInitialize.
testing::BoxRecorder* boxRecorder = nullptr;

// The controls that each comparison reads, found once per window: a search
// of the window's children for every key cost more than the key.
struct Controls {
    const QLineEdit* display;
    const QLabel* memory;
    QAction* paste;
};

Controls Find(const TfrmCalcu& window) {
    return Controls{window.findChild<QLineEdit*>("txtDisplay"), window.findChild<QLabel*>("lblMem"),
                    window.findChild<QAction*>("mnuPaste")};
}

// The model names the focused control by its caption (a button) or its
// name; the texts are ASCII, so they compare without converting the widget's.
bool FocusIs(const std::string& name) {
    const QWidget* focused = QApplication::focusWidget();
    const QLatin1StringView expected(name.data(), static_cast<qsizetype>(name.size()));
    if (const auto* button = qobject_cast<const QPushButton*>(focused)) {
        return button->text() == expected;
    }
    return focused == nullptr ? name == "(none)" : focused->objectName() == expected;
}

std::string FocusName() {
    const QWidget* focused = QApplication::focusWidget();
    if (const auto* button = qobject_cast<const QPushButton*>(focused)) {
        return button->text().toStdString();
    }
    return focused == nullptr ? "(none)" : focused->objectName().toStdString();
}

void Compare(const Controls& controls, const CalculatorModel& model, std::string_view input) {
    const QString shown = controls.display->text();
    if (shown !=
        QLatin1StringView(model.display.data(), static_cast<qsizetype>(model.display.size()))) {
        std::fprintf(stderr, "display %s, model %s\n", shown.toStdString().c_str(),
                     model.display.c_str());
        Fail("the display is the model's", input);
    }
    Require(controls.memory->text().isEmpty(), "keys never touch the memory indicator", input);
    if (!FocusIs(model.focus)) {
        std::fprintf(stderr, "focus %s, model %s\n", FocusName().c_str(), model.focus.c_str());
        Fail("the focus is where the model has it", input);
    }
    for (const testing::RecordedBox& box : boxRecorder->boxes) {
        Require(box.caption == "Operation Aborted", "only \"=\" opens a box", input);
    }
    Require(static_cast<int>(boxRecorder->boxes.size()) == model.abortedBoxes,
            "\"=\" opens a box exactly when it faults", input);
}

// A key as the platform plugin hands it over: press, then release. QTest's
// keyClick adds a pass of the event loop after each; those passes are made
// once per input instead.
void Click(QWindow* window, char key) {
    const int code = QTest::asciiToKey(key);
    const QString text(QChar::fromLatin1(key));
    qt_handleKeyEvent(window, QEvent::KeyPress, code, Qt::NoModifier, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, code, Qt::NoModifier, text);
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
    struct Shown {
        TfrmCalcu* window;
        Controls controls;
    };
    static Shown shown[2] = {{nullptr, {}}, {nullptr, {}}};
    Shown& slot = shown[build == Build::Second ? 1 : 0];
    if (slot.window == nullptr) {
        slot.window = new TfrmCalcu(build);
        slot.window->show();
        slot.window->setUpdatesEnabled(false);
        slot.controls = Find(*slot.window);
    }
    TfrmCalcu* const window = slot.window;
    const Controls& controls = slot.controls;
    window->StartOver();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        Require(QTest::qWaitForWindowActive(window), "the window becomes active", input);
    }
    QWindow* const handle = window->windowHandle();
    boxRecorder->boxes.clear();
    CalculatorModel model(build);
    Compare(controls, model, input);

    std::string run;
    const auto pasteRun = [&] {
        const QString text =
            utf8 ? QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size()))
                 : QString::fromLatin1(run.data(), static_cast<qsizetype>(run.size()));
        QGuiApplication::clipboard()->setText(text);
        const QString held = QGuiApplication::clipboard()->text();
        controls.paste->trigger();
        model.Pasted(held);
        Compare(controls, model, input);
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
            Click(handle, key);
            model.Typed(static_cast<unsigned char>(key));
            Compare(controls, model, input);
        }
    }
    if (pasting && !run.empty()) {
        pasteRun();
    }
    QCoreApplication::processEvents();
    Compare(controls, model, input);
    return 0;
}
