/*
 * Tests for a held grab by trying the same grab on a connection of its own. X refuses a key grab
 * that another client already holds with BadAccess, which the error handler records in s_refused.
 */
#include "XKeyGrabs.h"

#include <X11/Xlib.h>

namespace {

bool s_refused = false;

int noteRefusal(Display *, XErrorEvent *error)
{
    if (error->error_code == BadAccess)
        s_refused = true;
    return 0;
}

} // namespace

std::optional<bool> ctrlShiftGrabbed(const QByteArray &display, char letter)
{
    Display *connection = XOpenDisplay(display.constData());
    if (!connection)
        return std::nullopt;
    const char name[] = {letter, '\0'};
    const KeyCode key = XKeysymToKeycode(connection, XStringToKeysym(name));
    const Window root = DefaultRootWindow(connection);
    s_refused = false;
    XErrorHandler previous = XSetErrorHandler(noteRefusal);
    XGrabKey(connection, key, ControlMask | ShiftMask, root, True, GrabModeAsync, GrabModeAsync);
    // XSync waits until the server has handled the grab, so any BadAccess has reached the handler
    // before s_refused is read; a grab that succeeded is released again.
    XSync(connection, False);
    const bool refused = s_refused;
    if (!refused)
        XUngrabKey(connection, key, ControlMask | ShiftMask, root);
    XSync(connection, False);
    XSetErrorHandler(previous);
    XCloseDisplay(connection);
    return refused;
}
