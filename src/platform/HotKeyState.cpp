#include "platform/HotKeyState.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace {

enum class Modifier { Ctrl, Shift, Other };

struct ModifierKey
{
    quint32 keysym;
    Modifier modifier;
};

struct LetterKey
{
    quint32 keysym;
    HotKeys::Combination combination;
};

// The right Alt key gives ISO_Level3_Shift on layouts that use it as AltGr.
constexpr std::array kModifiers{
    ModifierKey{XK_Control_L, Modifier::Ctrl},  ModifierKey{XK_Control_R, Modifier::Ctrl},
    ModifierKey{XK_Shift_L, Modifier::Shift},   ModifierKey{XK_Shift_R, Modifier::Shift},
    ModifierKey{XK_Alt_L, Modifier::Other},     ModifierKey{XK_Alt_R, Modifier::Other},
    ModifierKey{XK_ISO_Level3_Shift, Modifier::Other},
    ModifierKey{XK_Meta_L, Modifier::Other},    ModifierKey{XK_Meta_R, Modifier::Other},
    ModifierKey{XK_Super_L, Modifier::Other},   ModifierKey{XK_Super_R, Modifier::Other},
    ModifierKey{XK_Hyper_L, Modifier::Other},   ModifierKey{XK_Hyper_R, Modifier::Other},
};

constexpr std::array kLetters{
    LetterKey{XK_o, HotKeys::Combination::Options},
    LetterKey{XK_d, HotKeys::Combination::Disconnect},
    LetterKey{XK_h, HotKeys::Combination::Help},
};

// A letter's key gives its lower-case symbol at the first level, but a layout
// may put the capital there; both stand for the same key.
quint32 normalized(quint32 keysym)
{
    return keysym >= XK_A && keysym <= XK_Z ? keysym - XK_A + XK_a : keysym;
}

const ModifierKey *modifierOf(quint32 keysym)
{
    const auto it = std::find_if(kModifiers.begin(), kModifiers.end(),
                                 [keysym](const ModifierKey &k) { return k.keysym == keysym; });
    return it == kModifiers.end() ? nullptr : &*it;
}

const LetterKey *letterOf(quint32 keysym)
{
    const auto it = std::find_if(kLetters.begin(), kLetters.end(),
                                 [keysym](const LetterKey &k) { return k.keysym == keysym; });
    return it == kLetters.end() ? nullptr : &*it;
}

} // namespace

QList<HotKeys::Combination> HotKeyState::keyDown(quint32 keysym)
{
    keysym = normalized(keysym);
    QList<HotKeys::Combination> fired;
    const LetterKey *letter = letterOf(keysym);
    // A key that is already down is auto-repeating and completes nothing.
    if ((!letter && !modifierOf(keysym)) || m_down.contains(keysym))
        return fired;
    m_down.insert(keysym);
    if (!chordHeld())
        return fired;
    if (letter) {
        fire(letter->keysym, letter->combination, fired);
        return fired;
    }
    // The last modifier went down: each letter already down that has not
    // fired completes its combination now.
    for (const LetterKey &held : kLetters) {
        if (m_down.contains(held.keysym))
            fire(held.keysym, held.combination, fired);
    }
    return fired;
}

void HotKeyState::keyUp(quint32 keysym)
{
    keysym = normalized(keysym);
    m_down.remove(keysym);
    m_fired.remove(keysym);
}

bool HotKeyState::chordHeld() const
{
    bool ctrl = false;
    bool shift = false;
    for (const ModifierKey &k : kModifiers) {
        if (!m_down.contains(k.keysym))
            continue;
        switch (k.modifier) {
        case Modifier::Ctrl: ctrl = true; break;
        case Modifier::Shift: shift = true; break;
        case Modifier::Other: return false;
        }
    }
    return ctrl && shift;
}

void HotKeyState::fire(quint32 letter, HotKeys::Combination combination,
                       QList<HotKeys::Combination> &fired)
{
    if (m_fired.contains(letter))
        return;
    m_fired.insert(letter);
    fired.append(combination);
}
