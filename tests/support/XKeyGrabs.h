#pragma once

#include <QByteArray>

#include <optional>

// Whether another client of the X display holds a passive grab of
// Ctrl+Shift+<letter> on the root window, as a desktop's shortcut service
// does for a bound shortcut: a grab of the same keys here fails then.
// Nothing when the display cannot be opened.
std::optional<bool> ctrlShiftGrabbed(const QByteArray &display, char letter);
