/*
 * Asks the X server itself where a widget's window and its manager's frame stand, and converts the
 * server's device pixels into Qt's logical pixels by the window's device pixel ratio. Both
 * functions first go through displayOf. When it finds no display, topLeft falls back on pos() and
 * framed gives nothing.
 */
#include "platform/WindowFrame.h"

#include <QGuiApplication>
#include <QMargins>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>

namespace {

// Null off X11, without an application object, or for a window with no native handle or not
// visible; a non-null result is what lets the callers use windowHandle() unchecked.
Display *displayOf(const QWidget *window)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
    return x11 && window->windowHandle() && window->isVisible() ? x11->display() : nullptr;
}

} // namespace

namespace WindowFrame {

QPoint topLeft(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    Display *display = displayOf(window);
    if (!display)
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
    // Example: at ratio 2, a server x of 1000 becomes 500, and a left margin of 4 puts the frame's
    // corner at 496.
    return QPoint(qRound(x / ratio), qRound(y / ratio)) - QPoint(frame.left(), frame.top());
}

std::optional<QRect> framed(const QWidget *window)
{
    Display *display = displayOf(window);
    if (!display)
        return std::nullopt;
    // The frame is the window's ancestor that is a child of the root.
    ::Window frame = ::Window(window->windowHandle()->winId());
    const ::Window root = DefaultRootWindow(display);
    // A reparenting manager may nest the window more than one level deep, so the walk climbs
    // parent by parent until the next parent is the root.
    for (;;) {
        ::Window rootSeen = 0;
        ::Window parent = 0;
        ::Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, frame, &rootSeen, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root)
            break;
        frame = parent;
    }
    // The window is itself a child of the root, so no manager frame wraps it.
    if (frame == ::Window(window->windowHandle()->winId()))
        return std::nullopt;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, frame, &attributes))
        return std::nullopt;
    const qreal ratio = window->windowHandle()->devicePixelRatio();
    // X sizes leave out the border, which lies on both sides: 800 wide with border 1 is 802 before
    // the ratio divides it.
    const int border = 2 * attributes.border_width;
    return QRect(qRound(attributes.x / ratio), qRound(attributes.y / ratio),
                 qRound((attributes.width + border) / ratio),
                 qRound((attributes.height + border) / ratio));
}

} // namespace WindowFrame
