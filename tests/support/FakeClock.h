#pragma once

#include "platform/Clock.h"

// A clock the test moves by hand: advance() lets time pass (the local time
// and both counts together); sleep() lets it pass while the machine is
// suspended, which the awake count does not see; setLocalTime() moves only
// what people read, as a clock setting or a daylight-saving change does.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime local = QDateTime(QDate(2024, 3, 1), QTime(12, 0, 0)),
                       qint64 monotonic = 1000)
        : m_local(std::move(local))
        , m_monotonic(monotonic)
    {
    }

    QDateTime localNow() const override { return m_local; }
    qint64 monotonicSeconds() const override { return m_monotonic; }
    qint64 awakeSeconds() const override { return m_monotonic - m_slept; }

    void advance(qint64 seconds)
    {
        m_local = m_local.addSecs(seconds);
        m_monotonic += seconds;
    }
    void sleep(qint64 seconds)
    {
        advance(seconds);
        m_slept += seconds;
    }
    void setLocalTime(const QDateTime &local) { m_local = local; }

private:
    QDateTime m_local;
    qint64 m_monotonic;
    qint64 m_slept = 0;
};
