#include "platform/KeyboardMap.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace {

struct UsPlace
{
    const char *place;
    quint32 letter;
};

// Where O, D and H are on a US keyboard, for layouts without those letters.
constexpr std::array kUsPlaces{
    UsPlace{"AD09", XK_o},
    UsPlace{"AC03", XK_d},
    UsPlace{"AC06", XK_h},
};

// A layout may put the capital letter on the first level; both name the key.
quint32 lowerLatin(quint32 keysym)
{
    return keysym >= XK_A && keysym <= XK_Z ? keysym - XK_A + XK_a : keysym;
}

// X wraps a group beyond those a key has round to its first ones, so a
// Control key defined once serves every layout.
quint32 symbolIn(const KeyboardMap::Key &key, int group)
{
    if (key.groups.isEmpty() || group < 0)
        return 0;
    return lowerLatin(key.groups.at(group % key.groups.size()));
}

// Only a key that defines the group itself counts: a wrapped one speaks for
// another layout.
bool groupCarries(const KeyboardMap &map, int group, quint32 letter)
{
    return std::any_of(map.keys.begin(), map.keys.end(), [&](const KeyboardMap::Key &key) {
        return group < key.groups.size() && lowerLatin(key.groups.at(group)) == letter;
    });
}

} // namespace

quint32 hotKeySymbol(const KeyboardMap &map, quint32 keycode, int group)
{
    const auto key = std::find_if(map.keys.begin(), map.keys.end(),
                                  [keycode](const KeyboardMap::Key &k) { return k.keycode == keycode; });
    if (key == map.keys.end())
        return 0;
    const quint32 symbol = symbolIn(*key, group);
    for (const UsPlace &us : kUsPlaces) {
        if (symbol == us.letter)
            return symbol;
        if (key->place == us.place && !groupCarries(map, group, us.letter))
            return us.letter;
    }
    return symbol;
}
