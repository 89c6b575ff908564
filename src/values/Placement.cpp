/*
 * Computes window positions from plain rectangles. placeOnScreen checks the stored frame against
 * each screen, and insideArea moves a frame into an area one axis at a time through inside.
 */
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

namespace {

int inside(int start, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    // Example: start 1900, length 400, area 0 to 1920 clamps to 1520, the last start at which the
    // frame still ends inside.
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QPoint insideArea(const QRect &frame, const QRect &area)
{
    if (!area.isValid())
        return frame.topLeft();
    return {inside(frame.x(), frame.width(), area.x(), area.width()),
            inside(frame.y(), frame.height(), area.y(), area.height())};
}

} // namespace Placement
