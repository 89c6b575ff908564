#pragma once

#include "platform/HotKeys.h"

#include <QList>
#include <QSet>

// Follows which keys are down, from a stream of key-down and key-up events
// given as X key symbols, and says when a press completes Ctrl+Shift+O, D or
// H, whichever key of the three went down last.
//
// Left and right Ctrl and Shift are kept apart, so releasing one of two held
// Shift keys leaves Shift down. A combination does not count while Alt, AltGr,
// Meta, Super or Hyper is also down: Ctrl+Shift+Alt+O belongs to someone else.
// A letter fires at most once until it is released, because X reports the
// auto-repeat of a held key as further key-down events.
class HotKeyState
{
public:
    // The combinations this key-down completes: usually none or one, two or
    // three when several letters wait for the last modifier.
    QList<HotKeys::Combination> keyDown(quint32 keysym);
    void keyUp(quint32 keysym);

private:
    bool chordHeld() const;
    // Adds the letter's combination unless the letter fired since it went down.
    void fire(quint32 letter, HotKeys::Combination combination,
              QList<HotKeys::Combination> &fired);

    QSet<quint32> m_down;  // the keys of interest that are down, letters in lower case
    QSet<quint32> m_fired; // letters that have fired and are still down
};
