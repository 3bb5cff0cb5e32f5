/*
 * Lets Enter click a button through an event filter that sees the button's key presses before the
 * button does.
 */
#include "platform/Buttons.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace evalcalc {

namespace {

class EnterPressesButton : public QObject {
  public:
    // The button is also the QObject parent, so the filter is deleted with it.
    explicit EnterPressesButton(QAbstractButton* button) : QObject(button), button(button) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // The keypad modifier is not in this mask, so the keypad's Enter counts as plain.
            const auto held =
                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (enter && held == Qt::NoModifier) {
                button->click();
                // Ends the event here, so neither the button nor its parents handle the key too.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QAbstractButton* button;
};

}  // namespace

void PressOnEnter(QAbstractButton* button) {
    button->installEventFilter(new EnterPressesButton(button));
}

}  // namespace evalcalc
