#include "platform/XInputHotKeys.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cerrno>
#include <sys/socket.h>

#include <utility>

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
    int xkbOpcode = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    if (!XQueryExtension(display, "XInputExtension", &m_xinputOpcode, &firstEvent, &firstError)
        || XIQueryVersion(display, &major, &minor) != Success || major < 2
        || !XkbQueryExtension(display, &xkbOpcode, &m_xkbEventBase, &firstError, &xkbMajor,
                              &xkbMinor)) {
        XCloseDisplay(display);
        return;
    }

    unsigned char bits[XIMaskLen(XI_RawKeyRelease)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    // A new layout, a changed key, and a switch of the layout group; other
    // changes of the keyboard state (every modifier press) are not asked for.
    constexpr unsigned long kMapChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, kMapChanges, kMapChanges);
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                          XkbGroupStateMask);
    // Once the round trip returns the server sends every later key, so a key
    // pressed right after construction is not lost.
    XSync(display, False);

    m_display = display;
    readKeyboard();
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
        if (event.type == m_xkbEventBase) {
            const auto *xkb = reinterpret_cast<const XkbEvent *>(&event);
            if (xkb->any.xkb_type == XkbStateNotify)
                m_group = xkb->state.group;
            else
                readKeyboard();
            continue;
        }
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xinputOpcode
            || !XGetEventData(m_display, cookie))
            continue;
        const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease)
            key(cookie->evtype == XI_RawKeyPress, quint32(raw->detail), fired);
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

// The first-level symbols of every key in every group, with the names of
// the keys' places, and the group in force.
void XInputHotKeys::readKeyboard()
{
    m_map.keys.clear();
    XkbDescPtr xkb = XkbGetMap(m_display, XkbKeySymsMask, XkbUseCoreKbd);
    if (xkb && XkbGetNames(m_display, XkbKeyNamesMask, xkb) == Success && xkb->names
        && xkb->names->keys) {
        for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
            const char *name = xkb->names->keys[keycode].name;
            KeyboardMap::Key key{quint32(keycode),
                                 QByteArray(name, int(qstrnlen(name, XkbKeyNameLength))),
                                 {}};
            for (int group = 0; group < XkbKeyNumGroups(xkb, keycode); ++group)
                key.groups << quint32(XkbKeySymEntry(xkb, keycode, 0, group));
            m_map.keys << key;
        }
    }
    if (xkb)
        XkbFreeKeyboard(xkb, 0, True);
    XkbStateRec state;
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) == Success)
        m_group = state.group;
}

// A key goes up as what it stood for when it went down.
void XInputHotKeys::key(bool down, quint32 keycode, QList<Combination> &fired)
{
    if (!down) {
        m_state.keyUp(m_downAs.contains(keycode) ? m_downAs.take(keycode)
                                                 : hotKeySymbol(m_map, keycode, m_group));
        return;
    }
    if (!m_downAs.contains(keycode))
        m_downAs.insert(keycode, hotKeySymbol(m_map, keycode, m_group));
    fired += m_state.keyDown(m_downAs.value(keycode));
}
