#include "values/Placement.h"

#include <algorithm>

namespace Placement {

QPoint placeOnScreen(const QRect &stored, const QList<QRect> &screens, const QPoint &fallback)
{
    if (screens.isEmpty())
        return stored.topLeft();
    const bool seen = std::any_of(screens.begin(), screens.end(),
                                  [&stored](const QRect &screen) { return screen.intersects(stored); });
    return seen ? stored.topLeft() : fallback;
}

} // namespace Placement
