#include "eval_window/TfrmEval.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ProgramIcons.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "runtime/LocaleSettings.h"
#include "runtime/NumberFormat.h"
#include "platform/PlayWave.h"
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

}  // namespace

TfrmEval::TfrmEval(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmEval>()) {
    ui->setupUi(this);
    cmdEval = ui->cmdEval;
    Text1 = ui->Text1;
    txtResult = ui->txtResult;

    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setWindowIcon(EvalIcon());

    PressOnEnter(cmdEval);
    connect(cmdEval, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cmdEvalClick(cmdEval); }); });
    Text1->installEventFilter(this);
    cmdEval->setFocus();

    FormCreate(this);
}

TfrmEval::~TfrmEval() = default;

void TfrmEval::FormCreate(QObject*) {
    objEvaluator = std::make_unique<Evaluator>();
}

void TfrmEval::cmdEvalClick(QObject*) {
    PlaySoundBesideProgram(kEvaluateSound);
    // The engine works on 8-bit Latin-1 text; a character outside it becomes
    // "?", which, like every other sign, can only be part of a name.
    const double value = objEvaluator->Evaluate(Text1->text().toLatin1().toStdString(), true);
    if (objEvaluator->ErrorCode() != errNone) {
        txtResult->setText(QString::fromStdString(objEvaluator->ErrorText()));
    } else {
        txtResult->setText(QString::fromStdString(
            FormatNumber(static_cast<long double>(value), DecimalSeparator())));
    }
}

void TfrmEval::Text1KeyPress(QObject*, QChar) {
    PlaySoundBesideProgram(kKeySound);
}

bool TfrmEval::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (DeliversCharacter(key)) {
            Text1KeyPress(Text1, key.text().front());
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace evalcalc
