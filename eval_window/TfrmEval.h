#pragma once

// The window class, its controls and its handlers keep the names of the form
// description they answer (TfrmEval, and cmdEvalClick for the Click of its
// cmdEval button), so that each handler can be read side by side with its
// form; all other code uses plain names.

#include <QWidget>
#include <evalcalc/evalcalc.hpp>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmEval;
}

namespace evalcalc {

// The evaluator's window: the expression in Text1, the Evaluate button, the
// outcome in txtResult, and the sounds of typing and evaluating. The
// evaluator is a context of the engine library made from the program's
// choices (its build, the user's decimal separator, boxes shown as the
// program shows them). A fault that escapes the evaluation (an overflow of
// the outermost sum) ends cmdEvalClick and reaches the application's error
// box (RunHandler).
class TfrmEval : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmEval(Build build, QWidget* parent = nullptr);
    ~TfrmEval() override;

    QPushButton* cmdEval;
    QLineEdit* Text1;
    QLineEdit* txtResult;

    void FormCreate();
    void cmdEvalClick();
    void Text1KeyPress();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<Ui::TfrmEval> ui;
    const Build build;
    std::unique_ptr<Context> objEvaluator;
};

}  // namespace evalcalc
