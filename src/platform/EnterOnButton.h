#pragma once

class QKeyEvent;
class QWidget;

// Enter on a focused push button presses it, as Space does. Qt presses a
// button by Enter only as a dialog's default; in a window of ours that is
// no dialog, or in one whose buttons are kept from being the default, the
// key would otherwise do nothing.
namespace EnterOnButton {

// Presses the window's focused push button when the event is Enter or
// Return; whether it did.
bool press(QWidget *window, const QKeyEvent *event);

} // namespace EnterOnButton
