#pragma once

#include "platform/Clock.h"

// The system's local time, and CLOCK_BOOTTIME, which keeps counting while the
// machine sleeps: a connection that survives a suspend is still being paid.
class SystemClock final : public Clock
{
public:
    QDateTime localNow() const override;
    qint64 monotonicSeconds() const override;
    qint64 awakeSeconds() const override;
};
