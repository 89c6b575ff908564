#pragma once

#include "platform/HotKeyState.h"
#include "platform/HotKeys.h"
#include "platform/KeyboardMap.h"

#include <QHash>

class QSocketNotifier;
struct _XDisplay; // Xlib's Display; its headers stay out of here, their macros clash with Qt

// Sees the combinations on an X display through the XInput 2 raw key events
// of the root window: they come whichever window has the focus, and, unlike a
// key grab, leave every key to the program that has the focus. Raw events
// carry key codes only, so it keeps the keyboard map and the layout group in
// force, both brought up to date by the XKB events of the server.
//
// It opens a connection of its own to the display $DISPLAY names and reads it
// on the thread that creates the object, only when the X server has sent
// something: an idle meter is never woken. Without $DISPLAY, without a server
// there, or without XInput 2 (a pure Wayland session) it opens nothing and
// available() is false.
class XInputHotKeys final : public HotKeys
{
    Q_OBJECT

public:
    explicit XInputHotKeys(QObject *parent = nullptr);
    ~XInputHotKeys() override;

    // True while the connection is open: false from the start when there is
    // no display, and from the moment the X server goes away.
    bool available() const override { return m_display != nullptr; }

private:
    void readEvents();
    bool serverHungUp() const;
    void readKeyboard();
    void key(bool down, quint32 keycode, QList<Combination> &fired);

    _XDisplay *m_display = nullptr;
    int m_xinputOpcode = 0;
    int m_xkbEventBase = 0;
    KeyboardMap m_map;
    int m_group = 0;
    // What each key that is down stood for when it went down: a layout
    // switch while it is held must not leave it down for ever.
    QHash<quint32, quint32> m_downAs;
    QSocketNotifier *m_notifier = nullptr;
    HotKeyState m_state;
};
