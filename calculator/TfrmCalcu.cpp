#include "calculator/TfrmCalcu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/LocaleSettings.h"
#include "platform/MessageBoxHook.h"
#include "platform/RuntimeErrors.h"
#include "runtime/Extended.h"
#include "runtime/GuardedArithmetic.h"
#include "runtime/NumberFormat.h"
#include "runtime/NumberText.h"
#include "ui_TfrmCalcu.h"

namespace evalcalc {

namespace {

// The operator buttons by their index in the window's description, with
// the operation each leaves pending.
constexpr PendingOperation kOperatorButtons[] = {PendingOperation::Divide, PendingOperation::Add,
                                                 PendingOperation::Subtract,
                                                 PendingOperation::Multiply};

// The first build's "%" multiplies by this extended-precision constant; the
// second build divides by 100.
const Extended kOnePercent = Extended(1) / Extended(100);

// A character without an 8-bit equivalent reaches the key handler as this
// one, which no step of the handler acts on: taking the low byte of its code
// instead would turn some letters into digits or operators.
constexpr char kCharacterWithoutEightBitCode = '\x1A';

constexpr char kBackspace = '\b';

// The digit that a digit button, by its index, adds to the display: its
// caption, which the operations never read.
QString DigitText(std::int16_t index) {
    return QString(QChar(u'0' + index));
}

// The buttons of the rows that share one handler, by their index in the
// window's description.
enum class CancelButton : std::int16_t { Backspace = 0, Clear = 1, ClearEntry = 2 };
enum class FunctionButton : std::int16_t {
    Negate = 0,
    Reciprocal = 1,
    Percent = 2,
    SquareRoot = 3
};
enum class MemoryButton : std::int16_t { Clear = 0, Add = 1, Store = 2, Recall = 3 };

// What a character typed on "=" does: it presses the button of its row
// with that index, through the button's own operation.
enum class KeyAction : std::uint8_t { None, Operator, Point, Digit, Backspace, Equals };

struct TypedSymbol {
    char character;
    KeyAction action;
    std::int16_t button;
};

constexpr TypedSymbol kTypedSymbols[] = {
    {'/', KeyAction::Operator, 0},
    {'+', KeyAction::Operator, 1},
    {'-', KeyAction::Operator, 2},
    {'*', KeyAction::Operator, 3},
    {'.', KeyAction::Point, 0},
    {'0', KeyAction::Digit, 0},
    {'1', KeyAction::Digit, 1},
    {'2', KeyAction::Digit, 2},
    {'3', KeyAction::Digit, 3},
    {'4', KeyAction::Digit, 4},
    {'5', KeyAction::Digit, 5},
    {'6', KeyAction::Digit, 6},
    {'7', KeyAction::Digit, 7},
    {'8', KeyAction::Digit, 8},
    {'9', KeyAction::Digit, 9},
    {kBackspace, KeyAction::Backspace, static_cast<std::int16_t>(CancelButton::Backspace)},
    {'=', KeyAction::Equals, 0},
};

// The table by character, every other character doing nothing: a paste of
// a megabyte looks each character up once.
constexpr std::array<TypedSymbol, 256> kSymbolOfCharacter = [] {
    std::array<TypedSymbol, 256> byCharacter{};
    for (const TypedSymbol& symbol : kTypedSymbols) {
        byCharacter[static_cast<unsigned char>(symbol.character)] = symbol;
    }
    return byCharacter;
}();

const TypedSymbol& SymbolOf(char character) {
    return kSymbolOfCharacter[static_cast<unsigned char>(character)];
}

// Keys that Qt gives a text but that are not typed characters here: Enter and
// Space press the focused button, Tab moves the focus.
bool IsTypedCharacter(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            return !key.text().isEmpty();
    }
}

}  // namespace

TfrmCalcu::TfrmCalcu(Build build, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfrmCalcu>()), build(build) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    initialDisplay = ui->txtDisplay->text();
    display.Set(initialDisplay);
    FormCreate();
    ConnectHandlers();
    ui->cmdEqual->setFocus();
    adjustSize();
}

void TfrmCalcu::StartOver() {
    typingInProgress = false;
    pendingFocus = nullptr;
    lastReading.reset();
    SetDisplay(initialDisplay);
    SecondOperand = 0;
    PendingOperator = PendingOperation::None;
    FormCreate();
    ui->lblMem->clear();
    ui->cmdEqual->setFocus();
}

// Centred when first shown, once the frame around the window is known.
void TfrmCalcu::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (placedOnScreen) {
        return;
    }
    placedOnScreen = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmCalcu::FormCreate() {
    cmdCancelButtons.assign({ui->cmdCancel_0, ui->cmdCancel_1, ui->cmdCancel_2});
    cmdFunctionButtons.assign(
        {ui->cmdFunction_0, ui->cmdFunction_1, ui->cmdFunction_2, ui->cmdFunction_3});
    cmdMemoryButtons.assign({ui->cmdMemory_0, ui->cmdMemory_1, ui->cmdMemory_2, ui->cmdMemory_3});
    operatorButtons.assign({ui->operator_0, ui->operator_1, ui->operator_2, ui->operator_3});
    numeroButtons.assign({ui->numero_0, ui->numero_1, ui->numero_2, ui->numero_3, ui->numero_4,
                          ui->numero_5, ui->numero_6, ui->numero_7, ui->numero_8, ui->numero_9});
    NewNumber = false;
    FirstOperand = 0;
    MemoryValue = 0;
    OperatorPressed = false;
}

void TfrmCalcu::ConnectHandlers() {
    // A fault that escapes an operation ("M+" beyond the range, "MS" on a
    // text that is no number) is shown before it reaches Qt (RunHandler).
    const auto forward = [this](const std::vector<QPushButton*>& buttons, auto operation) {
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const auto index = static_cast<std::int16_t>(i);
            connect(buttons[i], &QPushButton::clicked, this,
                    [this, operation, index] { RunHandler([&] { (this->*operation)(index); }); });
        }
    };
    const auto handle = [this](auto handler) {
        return [this, handler] { RunHandler([&] { (this->*handler)(); }); };
    };
    forward(numeroButtons, &TfrmCalcu::numero_Click);
    forward(cmdCancelButtons, &TfrmCalcu::cmdCancel_Click);
    forward(operatorButtons, &TfrmCalcu::operator_Click);
    forward(cmdFunctionButtons, &TfrmCalcu::cmdFunction_Click);
    forward(cmdMemoryButtons, &TfrmCalcu::cmdMemory_Click);
    connect(ui->cmdDot, &QPushButton::clicked, this, handle(&TfrmCalcu::cmdDot_Click));
    connect(ui->cmdEqual, &QPushButton::clicked, this, handle(&TfrmCalcu::cmdEqual_Click));
    connect(ui->mnuCopy, &QAction::triggered, this, handle(&TfrmCalcu::mnuCopyClick));
    connect(ui->mnuPaste, &QAction::triggered, this, handle(&TfrmCalcu::mnuPasteClick));

    for (QPushButton* button : ui->clientArea->findChildren<QPushButton*>()) {
        PressOnEnter(button);
    }
    ui->cmdEqual->installEventFilter(this);
    ui->txtDisplay->installEventFilter(this);
}

TfrmCalcu::~TfrmCalcu() = default;

// --- Number entry -----------------------------------------------------------

void TfrmCalcu::numero_Click(std::int16_t Index) {
    OperatorPressed = false;
    if (NewNumber) {
        SetDisplay(QString());
        NewNumber = false;
    }
    if (display.StartsWith('0')) {
        if (DisplayHasDecimalPoint()) {
            AppendToDisplay(DigitText(Index));
            FocusOn(ui->cmdEqual);
            return;
        }
        SetDisplay(QString());
        FocusOn(ui->cmdEqual);
    }
    AppendToDisplay(DigitText(Index));
    FocusOn(ui->cmdEqual);
}

void TfrmCalcu::cmdDot_Click() {
    if (!NewNumber) {
        if (DisplayHasDecimalPoint()) {
            FocusOn(ui->cmdEqual);
            return;
        }
        FocusOn(ui->cmdEqual);
        AppendToDisplay(QStringLiteral("."));
    } else {
        SetDisplay(QStringLiteral("0."));
        NewNumber = false;
        FocusOn(ui->cmdEqual);
    }
    FocusOn(ui->cmdEqual);
}

void TfrmCalcu::cmdCancel_Click(std::int16_t Index) {
    switch (static_cast<CancelButton>(Index)) {
        case CancelButton::Backspace:
            if (NewNumber) {
                return;
            }
            if (display.Size() == 1) {
                SetDisplay(QStringLiteral("0"));
            } else {
                RemoveLastDisplayCharacter();
            }
            break;
        case CancelButton::Clear:
            FirstOperand = 0;
            SecondOperand = 0;
            SetDisplay(QStringLiteral("0"));
            break;
        case CancelButton::ClearEntry:
            SetDisplay(QStringLiteral("0"));
            break;
        default:
            return;
    }
    FocusOn(ui->cmdEqual);
}

// --- Operations -------------------------------------------------------------

void TfrmCalcu::operator_Click(std::int16_t Index) {
    OperatorPressed = true;
    FirstOperand = DisplayValue();
    PendingOperator = kOperatorButtons[Index];
    NewNumber = true;
    FocusOn(ui->cmdEqual);
}

void TfrmCalcu::cmdEqual_Click() {
    SecondOperand = DisplayValue();
    try {
        double result = 0;
        switch (PendingOperator) {
            case PendingOperation::Add:
                result = GuardedAdd(FirstOperand, SecondOperand);
                break;
            case PendingOperation::Subtract:
                result = GuardedSubtract(FirstOperand, SecondOperand);
                break;
            case PendingOperation::Multiply:
                result = GuardedMultiply(FirstOperand, SecondOperand);
                break;
            case PendingOperation::Divide:
                if (SecondOperand != 0) {
                    result = GuardedDivide(FirstOperand, SecondOperand);
                }
                break;
            case PendingOperation::None:
                break;
        }
        SetDisplay(result);
        NewNumber = true;
        FirstOperand = result;
    } catch (const std::exception& fault) {
        SetDisplay(QStringLiteral("Error"));
        ApplyPendingFocus();
        ShowDisplay();
        ShowMessageBox("Operation Aborted", WithFullStop(fault.what()), BoxIcon::Error);
        NewNumber = true;
    }
}

// The results go to text without being stored as doubles, so they keep the
// 80-bit value: "1/X" of 1E-320 shows 1.00001113294126E320.
void TfrmCalcu::cmdFunction_Click(std::int16_t Index) {
    const Extended value = DisplayValue();
    switch (static_cast<FunctionButton>(Index)) {
        case FunctionButton::Negate:
            SetDisplay(-value);
            break;
        case FunctionButton::Reciprocal:
            if (value != Extended(0)) {
                SetDisplay(Extended(1) / value);
            }
            break;
        case FunctionButton::Percent:
            SetDisplay(build == Build::First ? value * kOnePercent : value / Extended(100));
            break;
        case FunctionButton::SquareRoot:
            if (value >= Extended(0)) {
                SetDisplay(extended::Sqrt(value));
            } else if (build == Build::First) {
                ReportRuntimeError("sqrt", "DOMAIN");
                SetDisplay(Extended(std::numeric_limits<double>::quiet_NaN()));
            } else {
                throw FloatInvalidOperationError();
            }
            break;
        default:
            break;
    }
}

void TfrmCalcu::cmdMemory_Click(std::int16_t Index) {
    switch (static_cast<MemoryButton>(Index)) {
        case MemoryButton::Clear:
            MemoryValue = 0;
            ShowMemoryMark(QString());
            break;
        case MemoryButton::Add:
            if (display.Is(QStringLiteral("0"))) {
                return;
            }
            MemoryValue = GuardedAdd(DisplayValue(), MemoryValue);
            ShowMemoryMark(QStringLiteral("M"));
            break;
        case MemoryButton::Store:
            if (display.Is(QStringLiteral("0"))) {
                return;
            }
            if (OperatorPressed) {
                ShowMemoryMark(QString());
                MemoryValue = 0;
            } else {
                ShowMemoryMark(QStringLiteral("M"));
                MemoryValue = DisplayStrictValue();
            }
            break;
        case MemoryButton::Recall:
            SetDisplay(Extended(MemoryValue));
            break;
        default:
            break;
    }
}

// --- Keyboard and clipboard -------------------------------------------------

// The steps run in order, and the test of a display that begins with "0"
// sees what the operator and "." steps before it left: "+" typed on the
// display "0" takes 0 as the left operand and then empties the display, so
// that a following "5", "=" shows 5. That test empties a display "0"
// without a decimal point on any key at all, one that does nothing else
// included.
void TfrmCalcu::cmdEqualKeyPress(char& Key) {
    const TypedSymbol& typed = SymbolOf(Key);
    switch (typed.action) {
        case KeyAction::Operator:
            FocusOn(operatorButtons[typed.button]);
            operator_Click(typed.button);
            break;
        case KeyAction::Point:
            FocusOn(ui->cmdDot);
            cmdDot_Click();
            break;
        default:
            break;
    }
    if (display.StartsWith('0') && !DisplayHasDecimalPoint()) {
        SetDisplay(QString());
    }
    switch (typed.action) {
        case KeyAction::Digit:
            FocusOn(numeroButtons[typed.button]);
            numero_Click(typed.button);
            break;
        case KeyAction::Backspace:
            FocusOn(ui->cmdCancel_0);
            cmdCancel_Click(typed.button);
            break;
        case KeyAction::Equals:
            cmdEqual_Click();
            break;
        default:
            break;
    }
}

void TfrmCalcu::PressKeyForCharacter(char32_t character) {
    char key = character <= 0xFF ? static_cast<char>(character) : kCharacterWithoutEightBitCode;
    cmdEqualKeyPress(key);
}

void TfrmCalcu::txtDisplayKeyDown(int& Key) {
    if (Key == Qt::Key_V) {
        PasteText();
        Key = 0;
    }
}

void TfrmCalcu::mnuCopyClick() {
    QGuiApplication::clipboard()->setText(display.Text());
}

void TfrmCalcu::mnuPasteClick() {
    PasteText();
}

// A paste brings the edit field up to date even when it changed nothing, as
// it always has (which also drops a selection in it); on a fault TypeText
// has already done so.
void TfrmCalcu::PasteText() {
    QString text = QGuiApplication::clipboard()->text();
    text.remove(QChar(' '));
    TypeText(text);
    ShowDisplay();
}

void TfrmCalcu::TypeText(const QString& text) {
    typingInProgress = true;
    try {
        for (char32_t character : text.toUcs4()) {
            PressKeyForCharacter(character);
        }
    } catch (...) {
        typingInProgress = false;
        ApplyPendingFocus();
        ShowDisplay();
        throw;
    }
    typingInProgress = false;
    ApplyPendingFocus();
    if (display.Revision() != shownRevision) {
        ShowDisplay();
    }
}

// No step of the key handler reads the focus, so while it runs only the
// last control it moves the focus to gets it: two focus changes per key
// cost more than the key's own work, and told a screen reader of a control
// that held the focus for no time at all.
void TfrmCalcu::FocusOn(QWidget* control) {
    if (typingInProgress) {
        pendingFocus = control;
    } else {
        control->setFocus();
    }
}

void TfrmCalcu::ApplyPendingFocus() {
    if (pendingFocus != nullptr) {
        std::exchange(pendingFocus, nullptr)->setFocus();
    }
}

bool TfrmCalcu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->cmdEqual && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsTypedCharacter(*key)) {
            RunHandler([&] { TypeText(key->text()); });
            return true;
        }
    }
    if (watched == ui->txtDisplay && event->type() == QEvent::KeyPress) {
        int code = static_cast<QKeyEvent*>(event)->key();
        RunHandler([&] { txtDisplayKeyDown(code); });
        if (code == 0) {
            return true;
        }
    }
    // The edit field would take Ctrl+C for copying its selection; the menu's
    // Copy copies the whole display wherever the focus is.
    if (watched == ui->txtDisplay && event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        if (pressed == ui->mnuCopy->shortcut() || pressed == ui->mnuPaste->shortcut()) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- The display ------------------------------------------------------------

// Results are written with the locale decimal separator while the "." button
// always types ".", so either counts as the display's decimal point.
bool TfrmCalcu::DisplayHasDecimalPoint() const {
    return display.Contains(QChar('.')) ||
           display.Contains(QString::fromStdString(DecimalSeparator()));
}

// The display with its decimal point written as ".": the calculator reads
// back what it wrote in any locale, 0,5 as well as a typed 0.5.
std::string TfrmCalcu::DisplayWithPoint() const {
    std::string text = display.Text().toStdString();
    const std::string& separator = DecimalSeparator();
    if (separator != ".") {
        const std::size_t position = text.find(separator);
        if (position != std::string::npos) {
            text.replace(position, separator.size(), ".");
        }
    }
    return text;
}

double TfrmCalcu::DisplayValue() const {
    const std::string& separator = DecimalSeparator();
    if (!lastReading || lastReading->revision != display.Revision() ||
        lastReading->separator != separator) {
        lastReading = DisplayReading{display.Revision(), separator,
                                     TextValue(DisplayWithPoint(), build, ".")};
    }
    return lastReading->value;
}

double TfrmCalcu::DisplayStrictValue() const {
    const std::string text = DisplayWithPoint();
    const std::optional<double> value = StrictTextToNumber(text, ".");
    if (!value) {
        throw ConversionError("'" + display.Text().toStdString() +
                              "' is not a valid floating point value");
    }
    return *value;
}

void TfrmCalcu::SetDisplay(const QString& text) {
    display.Set(text);
    if (!typingInProgress) {
        ShowDisplay();
    }
}

void TfrmCalcu::SetDisplay(Extended value) {
    SetDisplay(QString::fromStdString(FormatNumber(value, DecimalSeparator())));
}

void TfrmCalcu::AppendToDisplay(const QString& tail) {
    display.Append(tail);
    if (!typingInProgress) {
        ShowDisplay();
    }
}

void TfrmCalcu::RemoveLastDisplayCharacter() {
    display.RemoveLast();
    if (!typingInProgress) {
        ShowDisplay();
    }
}

// A screen reader cannot read an empty label: the indicator's accessible
// name says what the mark means, and changing it notifies the reader.
void TfrmCalcu::ShowMemoryMark(const QString& mark) {
    ui->lblMem->setText(mark);
    ui->lblMem->setAccessibleName(mark.isEmpty() ? QStringLiteral("Memory: empty")
                                                 : QStringLiteral("Memory: holds a value"));
}

void TfrmCalcu::ShowDisplay() {
    shownRevision = display.Revision();
    ui->txtDisplay->setText(display.Text());
}

}  // namespace evalcalc
