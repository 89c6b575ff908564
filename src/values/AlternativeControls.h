#pragma once

#include <QtGlobal>

#include <optional>

// AltMode, the alternative controls in force: a bit for the double-clicks on
// the counters and one for the system-wide keys (0 none, 1 double-clicks,
// 2 hot keys, 3 both).
namespace AlternativeControls {

constexpr qint16 kDoubleClicks = 1;
constexpr qint16 kHotKeys = 2;

constexpr bool doubleClicks(qint16 altMode)
{
    return altMode == 1 || altMode == 3;
}

constexpr bool hotKeys(qint16 altMode)
{
    return altMode == 2 || altMode == 3;
}

constexpr qint16 of(bool doubleClicksOn, bool hotKeysOn)
{
    return qint16((doubleClicksOn ? kDoubleClicks : 0) | (hotKeysOn ? kHotKeys : 0));
}

} // namespace AlternativeControls
