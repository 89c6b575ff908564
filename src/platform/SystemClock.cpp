/*
 * monotonicSeconds() counts whole seconds since boot, suspend included (CLOCK_BOOTTIME).
 * awakeSeconds() uses CLOCK_MONOTONIC, which stops while the machine sleeps.
 */
#include "platform/SystemClock.h"

#include <ctime>

QDateTime SystemClock::localNow() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicSeconds() const
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec);
}

qint64 SystemClock::awakeSeconds() const
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec);
}
