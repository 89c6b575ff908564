/*
 * Holds the bytes of the billing period before the connection being counted, in total and in
 * roaming. refresh() reads the history's totals for the period and adds the booked rows the
 * history does not hold yet. add() then raises both figures for each booking. Within a period, the
 * history is read again only while it has not yet answered.
 */
#include "meter/PeriodData.h"

#include "history/History.h"
#include "meter/ConnectionBook.h"
#include "values/BillingPeriod.h"

PeriodData::PeriodData(const History &history, const ConnectionBook &book)
    : m_history(history)
    , m_book(book)
{
}

void PeriodData::refresh(const QDate &today, int periodDay)
{
    const QDate start = BillingPeriod::start(today, periodDay);
    const QDate until = BillingPeriod::next(start, periodDay);
    if (m_read && start == m_start && until == m_until)
        return;
    // Example: the period stays the same but the read fails; the figures booked so far stay as
    // they were, and m_read stays false, so the next call tries again.
    const bool samePeriod = start == m_start && until == m_until;
    const int failedBefore = m_history.failedReads();
    const History::Data stored = m_history.dataBetween(start, until);
    // A read counts only when the history is open and dataBetween() added no failed read.
    const bool read = m_history.isOpen() && m_history.failedReads() == failedBefore;
    // A period that could not be read keeps what this run booked in it.
    if (!read && samePeriod)
        return;
    m_start = start;
    m_until = until;
    m_read = read;
    const History::Data waiting = m_book.notInHistory(start, until);
    // An unread history adds 0, so the figures are this run's bookings alone.
    m_before = (read ? stored.total : 0) + waiting.total;
    m_roamingBefore = (read ? stored.roaming : 0) + waiting.roaming;
}

bool PeriodData::follow(const QDate &today, int periodDay)
{
    if (BillingPeriod::start(today, periodDay) == m_start) {
        if (!m_read)
            refresh(today, periodDay);
        return false;
    }
    refresh(today, periodDay);
    return true;
}

void PeriodData::add(qint64 total, qint64 roaming)
{
    m_before += total;
    m_roamingBefore += roaming;
}
