#pragma once

// The window class, its controls and its handlers keep the names of the form
// description they answer (TfrmCalcu, cmdEqual_Click), so that each handler can
// be read side by side with its form; all other code uses plain names.

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calculator/DisplayText.h"
#include "runtime/Build.h"
#include "runtime/Extended.h"

class QPushButton;

namespace Ui {
class TfrmCalcu;
}

namespace evalcalc {

// The operation that an operator button leaves waiting for "=".
enum class PendingOperation : std::uint8_t { None, Divide, Add, Subtract, Multiply };

// The pocket calculator's window. The display text is the only store of the
// number being typed; the fields below hold the one pending operation, the
// memory and two flags. Every button's click forwards to the shared
// operation of its row with its index, and the keyboard reaches the same
// operations through the key handler of "=", which keeps the focus.
class TfrmCalcu : public QMainWindow {
    Q_OBJECT
  public:
    explicit TfrmCalcu(Build build, QWidget* parent = nullptr);
    ~TfrmCalcu() override;

    // Back to the state of a window just created, keeping the window itself,
    // so that a long run of cases (a fuzzer's inputs) needs one window.
    void StartOver();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void ConnectHandlers();

    void numero_Click(std::int16_t Index);
    void cmdDot_Click();
    void cmdCancel_Click(std::int16_t Index);

    void operator_Click(std::int16_t Index);
    void cmdEqual_Click();
    void cmdFunction_Click(std::int16_t Index);
    void cmdMemory_Click(std::int16_t Index);

    void cmdEqualKeyPress(char& Key);
    void PressKeyForCharacter(char32_t character);
    void txtDisplayKeyDown(int& Key);
    void mnuCopyClick();
    void mnuPasteClick();
    void PasteText();

    bool DisplayHasDecimalPoint() const;
    std::string DisplayWithPoint() const;
    double DisplayValue() const;
    double DisplayStrictValue() const;
    void SetDisplay(const QString& text);
    void SetDisplay(Extended value);
    void AppendToDisplay(const QString& tail);
    void RemoveLastDisplayCharacter();
    void ShowDisplay();
    void ShowMemoryMark(const QString& mark);
    void TypeText(const QString& text);
    void FocusOn(QWidget* control);
    void ApplyPendingFocus();

    std::unique_ptr<Ui::TfrmCalcu> ui;
    Build build;
    DisplayText display;
    // The display's value as last read, kept while neither the display nor
    // the decimal separator changes: a paste of operators after a long run
    // of digits must not read all the digits again for every operator.
    struct DisplayReading {
        std::uint64_t revision;
        std::string separator;
        double value;
    };
    mutable std::optional<DisplayReading> lastReading;
    // While typed or pasted characters run through the key handler, the edit
    // field is brought up to date once at the end (and before a box opens)
    // instead of after every step: each update lays the text out anew.
    bool typingInProgress = false;
    std::uint64_t shownRevision = 0;
    QWidget* pendingFocus = nullptr;
    bool placedOnScreen = false;
    QString initialDisplay;

    bool NewNumber = false;
    double FirstOperand = 0;
    double SecondOperand = 0;
    PendingOperation PendingOperator = PendingOperation::None;
    double MemoryValue = 0;
    bool OperatorPressed = false;

    std::vector<QPushButton*> cmdCancelButtons;
    std::vector<QPushButton*> cmdFunctionButtons;
    std::vector<QPushButton*> cmdMemoryButtons;
    std::vector<QPushButton*> operatorButtons;
    std::vector<QPushButton*> numeroButtons;
};

}  // namespace evalcalc
