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

    // Opens the ways of seeing the keys that wait to be asked for: a desktop
    // then takes the combinations from other programs, so this waits until
    // the user has the hot keys on. language (1 Russian) names them where the
    // desktop shows them. Calls while started do nothing.
    virtual void start(int language) { Q_UNUSED(language) }
    // Gives back what start() took, for a user who turns the hot keys off:
    // the desktop lets other programs have the combinations again and none
    // comes until start() opens the ways anew.
    virtual void stop() {}

signals:
    // Once per press of a combination, in whichever order its keys went down;
    // holding it down does not repeat it.
    void pressed(HotKeys::Combination combination);
};
