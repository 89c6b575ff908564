#pragma once

#include <QDate>

class History;

// The data of the billing period before the connection being counted, as
// the history holds it and as the connections of this run add to it.
class PeriodData
{
public:
    explicit PeriodData(const History &history);

    // The period of `today` for this day of the month, read anew from the
    // history.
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
    QDate m_start;
    qint64 m_before = 0;
    qint64 m_roamingBefore = 0;
};
