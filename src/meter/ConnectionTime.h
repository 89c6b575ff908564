#pragma once

#include <QtGlobal>

class Clock;

// The counted time of the connection in progress. It is measured on the
// clock's monotonic count, never on the local time of day, so it keeps
// growing by one a second across midnight, daylight-saving changes, a new
// setting of the system clock and a suspend.
class ConnectionTime
{
public:
    // clock must outlive this object.
    explicit ConnectionTime(const Clock &clock);

    // The counted time now, correction included. The first call after
    // construction or reset() takes the start, so it gives the correction.
    qint64 elapsed(qint64 correction);

    // The connection is over: the next elapsed() starts a new one.
    void reset() { m_startTaken = false; }
    bool startTaken() const { return m_startTaken; }

private:
    const Clock &m_clock;
    bool m_startTaken = false;
    qint64 m_start = 0;
};
