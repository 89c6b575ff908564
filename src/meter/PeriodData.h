#pragma once

#include <QDate>

class ConnectionBook;
class History;

// The data of the billing period before the connection being counted: read
// from the history once a period, then kept here as each connection of this
// run is booked. The history may not hold this run's last rows yet (a locked
// file, a full disk), so within a period it is never read again: what the
// meter booked counts whether or not it reached the file.
class PeriodData
{
public:
    PeriodData(const History &history, const ConnectionBook &book);

    // The period of `today` for this day of the month: read from the history,
    // with the booked rows it does not hold yet, when the period is another
    // than the one known or could not be read before.
    void refresh(const QDate &today, int periodDay);
    // Off line the period follows the calendar: true when a new one began
    // (read anew, with no data of the old one).
    bool follow(const QDate &today, int periodDay);
    // A connection's bytes, once it is booked.
    void add(qint64 total, qint64 roaming);

    QDate start() const { return m_start; }
    qint64 before() const { return m_before; }
    qint64 roamingBefore() const { return m_roamingBefore; }
    // What of it was moved at home, which the free megabytes cover.
    qint64 homeBefore() const { return m_before - m_roamingBefore; }

private:
    const History &m_history;
    const ConnectionBook &m_book;
    QDate m_start;
    QDate m_until;
    // Whether the history answered for this period: until it does, the
    // figures are this run's bookings alone and it is asked again.
    bool m_read = false;
    qint64 m_before = 0;
    qint64 m_roamingBefore = 0;
};
