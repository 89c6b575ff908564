#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace Placement {

// Where a window goes: at `stored` when any part of it is on a screen (the
// strip partly above the top edge stays there), otherwise, as after a
// monitor was removed, at `fallback`. No screens known: `stored`.
QPoint placeOnScreen(const QRect &stored, const QList<QRect> &screens, const QPoint &fallback);

// Where a window's frame goes to lie wholly inside `area` (a screen's work
// area), moved as little as it takes; a frame larger than the area keeps its
// top left corner (and so its title bar and its Close) inside it.
QPoint insideArea(const QRect &frame, const QRect &area);

} // namespace Placement
