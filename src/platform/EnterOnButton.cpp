/*
 * Turns Return or Enter, with no modifier but the keypad's, into a click on the focused push
 * button when it is enabled and visible; true when the key was used.
 */
#include "platform/EnterOnButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace EnterOnButton {

bool press(QWidget *window, const QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *button = qobject_cast<QPushButton *>(window->focusWidget());
    if (!button || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}

} // namespace EnterOnButton
