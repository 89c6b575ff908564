#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace Placement {

// Where a window goes: at `stored` when any part of it is on a screen (the
// strip partly above the top edge stays there), otherwise, as after a
// monitor was removed, at `fallback`. No screens known: `stored`.
QPoint placeOnScreen(const QRect &stored, const QList<QRect> &screens, const QPoint &fallback);

} // namespace Placement
