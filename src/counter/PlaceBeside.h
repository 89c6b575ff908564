#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace Counter {

// The pixels between the strip and a box placed beside it.
constexpr int kBesideGap = 4;

// Where a box of this size opens beside the strip, on the strip's screen
// (its free area): below the strip, its left edge under the strip's, or
// above it when there is no room below; moved along the edge as far as the
// screen needs. With room on neither side, the side with more room, as much
// of the box on the screen as it holds.
QPoint placeBeside(const QRect &strip, const QSize &box, const QRect &screen);

} // namespace Counter
