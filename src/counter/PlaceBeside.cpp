#include "counter/PlaceBeside.h"

#include <algorithm>

namespace Counter {

namespace {

// `wanted`, moved so that `length` from it stays within [first, last + 1);
// the start when it is longer than that.
int within(int wanted, int length, int first, int last)
{
    return std::max(first, std::min(wanted, last + 1 - length));
}

} // namespace

QPoint placeBeside(const QRect &strip, const QSize &box, const QRect &screen)
{
    const int x = within(strip.left(), box.width(), screen.left(), screen.right());
    const int below = strip.bottom() + 1 + kBesideGap;
    const int above = strip.top() - kBesideGap - box.height();
    const int roomBelow = screen.bottom() + 1 - below;
    const int roomAbove = strip.top() - kBesideGap - screen.top();
    if (roomBelow >= box.height())
        return {x, below};
    if (roomAbove >= box.height())
        return {x, above};
    const int y = roomBelow >= roomAbove ? below : above;
    return {x, within(y, box.height(), screen.top(), screen.bottom())};
}

} // namespace Counter
