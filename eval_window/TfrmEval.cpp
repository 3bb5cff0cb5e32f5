#include "eval_window/TfrmEval.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <mutex>
#include <utility>

#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/LocaleSettings.h"
#include "platform/MessageBoxHook.h"
#include "platform/PlayWave.h"
#include "platform/RuntimeErrors.h"
#include "runtime/Faults.h"
#include "ui_TfrmEval.h"

namespace evalcalc {

namespace {

constexpr char kEvaluateSound[] = "Sounds/pff.Wav";
constexpr char kKeySound[] = "Sounds/flip.wav";

void PlaySoundBesideProgram(const char* relativeName) {
    if (CanPlayWave()) {
        PlayWave(SoundPath(relativeName), true, SND_FILENAME, 0);
    }
}

// Tab moves the focus and Delete edits without typing anything, although Qt
// gives both a control character as their text.
bool DeliversCharacter(const QKeyEvent& key) {
    if (key.text().isEmpty()) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return false;
        default:
            return true;
    }
}

// A plain top-level widget is a "filler" to a screen reader; the window is
// announced as a frame, as the calculator's main window is.
QAccessibleInterface* AccessibleAsWindow(const QString& className, QObject* object) {
    if (className == QLatin1String(TfrmEval::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

TfrmEval::TfrmEval(Build build, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmEval>()), build(build) {
    static std::once_flag accessibleFactoryInstalled;
    std::call_once(accessibleFactoryInstalled,
                   [] { QAccessible::installFactory(AccessibleAsWindow); });
    ui->setupUi(this);
    cmdEval = ui->cmdEval;
    Text1 = ui->Text1;
    txtResult = ui->txtResult;

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    PressOnEnter(cmdEval);
    connect(cmdEval, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cmdEvalClick(); }); });
    Text1->installEventFilter(this);
    cmdEval->setFocus();

    FormCreate();
}

TfrmEval::~TfrmEval() = default;

void TfrmEval::FormCreate() {
    Settings settings;
    settings.build = build;
    settings.boxSink = [](const Box& box) {
        if (box.kind == BoxKind::RuntimeError) {
            ReportRuntimeErrorText(box.text);
        } else {
            ShowMessageBox(box.caption, box.text, box.icon);
        }
    };
    objEvaluator = std::make_unique<Context>(std::move(settings));
}

void TfrmEval::cmdEvalClick() {
    PlaySoundBesideProgram(kEvaluateSound);
    // The separator follows the user's locale, which may have changed.
    objEvaluator->SetDecimalSeparator(DecimalSeparator());
    // The library reads UTF-8; a character outside Latin-1 becomes "?",
    // which, like every other sign, can only be part of a name.
    const Outcome outcome = objEvaluator->Evaluate(Text1->text().toStdString());
    if (outcome.faultEscaped) {
        throw PlatformError(outcome.faultMessage);
    }
    txtResult->setText(QString::fromStdString(outcome.text));
    // A new text shows from its first character, as a system edit box shows
    // it: a message wider than the field keeps "Error: " in view.
    txtResult->setCursorPosition(0);
}

void TfrmEval::Text1KeyPress() {
    PlaySoundBesideProgram(kKeySound);
}

bool TfrmEval::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (DeliversCharacter(key)) {
            Text1KeyPress();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace evalcalc
