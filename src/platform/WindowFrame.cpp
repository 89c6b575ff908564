#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>

namespace WindowFrame {

QPoint topLeft(const QWidget *window)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
    const QWindow *handle = window->windowHandle();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || !handle || !window->isVisible())
        return window->pos();
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, ::Window(handle->winId()), DefaultRootWindow(display), 0, 0,
                               &x, &y, &child))
        return window->pos();
    // The server counts in device pixels; the widgets in Qt's.
    const qreal ratio = handle->devicePixelRatio();
    const QMargins frame = handle->frameMargins();
    return QPoint(qRound(x / ratio), qRound(y / ratio)) - QPoint(frame.left(), frame.top());
}

} // namespace WindowFrame
