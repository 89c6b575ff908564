#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace Counter {

// Where the strip goes: at `stored` when any part of it is on a screen (a
// strip partly above the top edge stays there), otherwise, as after a
// monitor was removed, at `fallback`. No screens known: `stored`.
QPoint placeOnScreen(const QRect &stored, const QList<QRect> &screens, const QPoint &fallback);

} // namespace Counter
