#pragma once

#include <QByteArray>
#include <QList>

// The keys of an X keyboard map as the hot keys read them: each key's code,
// its place on the keyboard and the symbol of its first level in each group.
struct KeyboardMap
{
    struct Key
    {
        quint32 keycode = 0;
        // The XKB name of the place, such as "AD09" for the key right of I on
        // a US keyboard, whatever the key types in any layout.
        QByteArray place;
        // The first-level symbol in each group the key has.
        QList<quint32> groups;
    };

    QList<Key> keys;
};

// The symbol a key press stands for in the given group, as the hot keys
// follow it. The letters O, D and H follow the keys that carry them in that
// group, whichever places they have (Dvorak, French); in a group that has no
// such letter (Russian, Greek) they stay on their places of a US keyboard.
// Every other key stands for its own symbol, so Ctrl and Shift are seen as
// the layout gives them. A key the map does not know stands for nothing (0).
quint32 hotKeySymbol(const KeyboardMap &map, quint32 keycode, int group);
