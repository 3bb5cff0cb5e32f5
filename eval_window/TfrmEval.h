#pragma once

#include <QWidget>
#include <memory>

#include "engine/Evaluator.h"

class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmEval;
}

namespace evalcalc {

// The evaluator's window: the expression in Text1, the Evaluate button, the
// outcome in txtResult, and the sounds of typing and evaluating. An error
// that leaves Evaluate (an overflow of the outermost sum) ends cmdEvalClick
// and reaches the application's error box (RunHandler).
class TfrmEval : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmEval(QWidget* parent = nullptr);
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
    std::unique_ptr<Evaluator> objEvaluator;
};

}  // namespace evalcalc
