#pragma once

class QAbstractButton;

namespace evalcalc {

// Qt presses a focused push button with Space, but with Enter only inside
// dialogs. This makes Enter and Return (without Shift, Ctrl or Alt) press
// the button while it has the focus, as on the programs' home platform. The
// button owns the filter that does it.
void PressOnEnter(QAbstractButton* button);

}  // namespace evalcalc
