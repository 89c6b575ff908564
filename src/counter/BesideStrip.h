#pragma once

#include "platform/MessageBox.h"

class QWidget;

namespace Counter {

// Where a box of the strip opens: beside it on its screen's free area, so it
// never covers the counters (placeBeside()).
MessageBox::Place besideStrip(const QWidget *strip);

} // namespace Counter
