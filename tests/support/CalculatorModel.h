/*
 * Plays keys against a display string and two stored operands, so that the display, the focus and
 * the count of error boxes can be held against another run of the same keys. Typed and Pasted both
 * end in Key, which picks the handler for the character. Operator stores the display as the first
 * operand, and Equal reads the display again as the second. The flag newNumber links them: once an
 * operator or a result has set it, the next digit or point starts a fresh number.
 */
#pragma once

// A second model of the calculator's keyboard path, written apart from the
// window's code: digits, ".", the four operators, Backspace and "=", the
// emptying of a display that begins with "0" (and has no decimal point)
// before any key that is not a digit, and the focus that Backspace leaves on
// "Back" while a result is shown. The locale decimal separator is
// ".". Shared by the calculator's fuzz target and its hostile-input tests.

#include <QString>
#include <cfenv>
#include <string>

#include "runtime/Build.h"
#include "runtime/NumberFormat.h"
#include "runtime/NumberText.h"

namespace evalcalc::fuzz {

class CalculatorModel {
  public:
    explicit CalculatorModel(Build build) : build(build) {}

    std::string display = "0";
    std::string focus = "=";
    int abortedBoxes = 0;

    void Typed(unsigned char c) {
        if (focus == "=") {
            Key(c);
        }
    }

    // Pasted characters reach Key whatever has the focus, so a paste can move it off "Back", where
    // typed keys are dropped.
    void Pasted(const QString& clipboard) {
        for (const char32_t character : clipboard.toUcs4()) {
            if (character == U' ') {
                continue;
            }
            // A character past 0xFF becomes one that matches no key; it still empties a display of
            // "0".
            Key(character <= 0xFF ? static_cast<unsigned char>(character) : 0x1A);
        }
    }

  private:
    void Key(unsigned char c) {
        const std::string operators = "/+-*";
        // There is no return here: the operand is read first, and the leading-zero step below may
        // then empty the display, so "0" followed by "+" leaves it blank.
        if (const std::size_t i = operators.find(static_cast<char>(c)); i != std::string::npos) {
            focus = std::string(1, static_cast<char>(c));
            Operator(operators[i]);
        }
        if (c == '.') {
            focus = ".";
            Dot();
        }
        if (!display.empty() && display[0] == '0') {
            if (HasPoint()) {
                if (IsDigit(c)) {
                    focus = std::string(1, static_cast<char>(c));
                    Digit(static_cast<char>(c));
                    return;
                }
            } else {
                display.clear();
            }
        }
        if (IsDigit(c)) {
            focus = std::string(1, static_cast<char>(c));
            Digit(static_cast<char>(c));
            return;
        }
        if (c == '\b') {
            focus = "Back";
            Back();
        }
        if (c == '=') {
            Equal();
        }
    }

    static bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
    bool HasPoint() const { return display.find('.') != std::string::npos; }
    double Value() const { return TextValue(display, build, "."); }

    void Digit(char digit) {
        operatorPressed = false;
        if (newNumber) {
            display.clear();
            newNumber = false;
        }
        if (!display.empty() && display[0] == '0' && !HasPoint()) {
            display.clear();
        }
        display += digit;
        focus = "=";
    }

    void Dot() {
        if (newNumber) {
            display = "0.";
            newNumber = false;
        } else if (!HasPoint()) {
            display += '.';
        }
        focus = "=";
    }

    void Back() {
        if (newNumber) {
            return;
        }
        if (display.size() == 1) {
            display = "0";
        } else if (!display.empty()) {
            display.pop_back();
        }
        focus = "=";
    }

    // Nothing is computed here: a second operator overwrites the first operand, so 2+3+4= works
    // out 3+4 and gives 7.
    void Operator(char symbol) {
        operatorPressed = true;
        firstOperand = Value();
        pendingOperator = symbol;
        newNumber = true;
        focus = "=";
    }

    void Equal() {
        secondOperand = Value();
        // Cleared after Value(), so that flags raised while reading the text do not count; the
        // volatile result keeps the arithmetic between this and the test.
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double result = 0;
        switch (pendingOperator) {
            case '+':
                result = firstOperand + secondOperand;
                break;
            case '-':
                result = firstOperand - secondOperand;
                break;
            case '*':
                result = firstOperand * secondOperand;
                break;
            case '/':
                // A zero divisor skips the division, so the result stays 0 and no flag is raised.
                if (secondOperand != 0) {
                    result = firstOperand / secondOperand;
                }
                break;
            default:
                break;
        }
        const bool faulted = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
        std::feclearexcept(FE_ALL_EXCEPT);
        if (faulted) {
            display = "Error";
            ++abortedBoxes;
        } else {
            display = FormatNumber(result, ".");
            // The pending operator is kept as well, so 2+3= gives 5 and another = gives 5+5, which
            // is 10.
            firstOperand = result;
        }
        newNumber = true;
    }

    Build build;
    bool newNumber = false;
    bool operatorPressed = false;
    double firstOperand = 0;
    double secondOperand = 0;
    char pendingOperator = 0;
};

}  // namespace evalcalc::fuzz
