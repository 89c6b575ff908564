#pragma once

#include <QDateTime>

// The two times the strip needs: the local date and time people read, and a
// count of seconds that only ever grows, for measuring a connection.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime localNow() const = 0;
    // Seconds from an arbitrary origin, growing by one each second, through
    // suspend, midnight, daylight-saving changes and clock settings alike.
    virtual qint64 monotonicSeconds() const = 0;
    // Seconds from an arbitrary origin that stand still while the machine
    // sleeps: where monotonicSeconds() runs ahead of it, the machine slept.
    virtual qint64 awakeSeconds() const = 0;
};
