/*
 * Counts a connection's seconds from the first elapsed() call on the clock's monotonic count and
 * adds the correction to each reading.
 */
#include "meter/ConnectionTime.h"

#include "platform/Clock.h"

ConnectionTime::ConnectionTime(const Clock &clock)
    : m_clock(clock)
{
}

qint64 ConnectionTime::elapsed(qint64 correction)
{
    const qint64 now = m_clock.monotonicSeconds();
    if (!m_startTaken) {
        m_start = now;
        m_startTaken = true;
    }
    return now - m_start + correction;
}
