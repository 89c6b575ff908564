#include "platform/XInputHotKeys.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cerrno>
#include <sys/socket.h>

#include <utility>

namespace {

// Symbols of letters from scripts other than Latin: the legacy Cyrillic,
// Greek and other blocks, and the Unicode block.
bool otherScriptLetter(KeySym keysym)
{
    return (keysym >= 0x100 && keysym < 0xfe00) || keysym >= 0x01000000;
}

} // namespace

XInputHotKeys::XInputHotKeys(QObject *parent)
    : HotKeys(parent)
{
    // Xlib would fall back on nothing useful without $DISPLAY; say no at once.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;

    int firstEvent = 0;
    int firstError = 0;
    // 2.1 and later deliver raw events to the root window even while another
    // client grabs the keyboard (a menu that is open, a window manager's
    // shortcut); a 2.0 server still serves, with that gap.
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &m_xinputOpcode, &firstEvent, &firstError)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        return;
    }

    unsigned char bits[XIMaskLen(XI_RawKeyRelease)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // Once the round trip returns the server sends every later key, so a key
    // pressed right after construction is not lost.
    XSync(display, False);

    m_display = display;
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XInputHotKeys::readEvents);
    // The round trip may have queued events inside Xlib, where the socket no
    // longer shows them.
    readEvents();
}

XInputHotKeys::~XInputHotKeys()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XInputHotKeys::readEvents()
{
    if (!m_display)
        return;
    // Xlib ends the whole process when it finds the connection closed. A
    // server that went away (Xwayland stopped, the X server restarted) must
    // only switch the hot keys off, so the closed socket is caught first and
    // the connection is abandoned without another Xlib call: closing it would
    // meet the same end.
    if (serverHungUp()) {
        m_notifier->setEnabled(false);
        m_display = nullptr;
        return;
    }

    QList<Combination> fired;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xinputOpcode
            || !XGetEventData(m_display, cookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        const quint32 keysym = keysymOf(raw->detail);
        if (cookie->evtype == XI_RawKeyPress)
            fired += m_state.keyDown(keysym);
        else if (cookie->evtype == XI_RawKeyRelease)
            m_state.keyUp(keysym);
        XFreeEventData(m_display, cookie);
    }
    // Signalled after the queue is empty: a slot may run a modal dialog, whose
    // event loop comes back here for the next keys.
    for (Combination combination : std::as_const(fired))
        emit pressed(combination);
}

// The end of the stream, or a reset when the server went away with our last
// request unread.
bool XInputHotKeys::serverHungUp() const
{
    char byte = 0;
    const ssize_t peeked = recv(ConnectionNumber(m_display), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The first level of the first group names the key whatever Shift or the
// current layout would type with it. When the first group types another
// script (a layout list such as "ru,us"), a later group's Latin letter names
// the key instead.
quint32 XInputHotKeys::keysymOf(int keycode) const
{
    const KeySym first = XkbKeycodeToKeysym(m_display, KeyCode(keycode), 0, 0);
    if (!otherScriptLetter(first))
        return quint32(first);
    for (int group = 1; group < XkbNumKbdGroups; ++group) {
        const KeySym keysym = XkbKeycodeToKeysym(m_display, KeyCode(keycode), group, 0);
        if (keysym >= 0x20 && keysym < 0x100)
            return quint32(keysym);
    }
    return quint32(first);
}
