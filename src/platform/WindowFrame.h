#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// Where a window's frame stands on the screen, asked of the display server.
// Under a window manager Qt learns a window's place from the manager's
// notices, which may come late or tell the place inside the manager's frame
// for a while; the server knows where the window is now.
namespace WindowFrame {

// The top left corner of the window's frame in the desktop's coordinates:
// on X11 the window's own corner as the server has it, less the frame's
// margins; elsewhere (no X11, a window not shown) Qt's pos().
QPoint topLeft(const QWidget *window);

// The outer rectangle of the frame the window manager put around the
// window, borders included, as the X server has it; nothing before a
// manager has framed it, without one, or off X11.
std::optional<QRect> framed(const QWidget *window);

} // namespace WindowFrame
