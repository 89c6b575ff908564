#pragma once

#include <QObject>

// The three system-wide key combinations of the strip, seen whichever
// program has the focus and left to that program as well.
class HotKeys : public QObject
{
    Q_OBJECT

public:
    enum class Combination { Options, Disconnect, Help }; // Ctrl+Shift+O, D, H

    using QObject::QObject;

    // False where the desktop gives no way to see other programs' keys (a
    // pure Wayland session): the combinations then never come.
    virtual bool available() const = 0;

signals:
    // Once per press of a combination, in whichever order its keys went down;
    // holding it down does not repeat it.
    void pressed(HotKeys::Combination combination);
};
