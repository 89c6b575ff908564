/*
 * Sums time, money and bytes into calendar days and months, either from records in memory or from
 * per-day sums that a HistoryView reads. Records are first turned into one day-sum each, dated by
 * their start, so every path ends in the same perDay or perMonth over day-sums. Those lay out zero
 * buckets for the range asked, oldest first, and addUp drops each day into its bucket through an
 * index function. A single day or month is the same list with a count of 1, while periodTotal adds
 * the view's days directly from the billing period's first day.
 */
#include "history/HistorySums.h"

#include "values/BillingPeriod.h"

#include "history/HistoryView.h"

namespace HistorySums {

namespace {

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// Months counted from year 0, so that two months' distance is a subtraction.
qint64 monthNumber(QDate date)
{
    // For example, March 2024 is 2024*12+2 = 24290 and January 2025 is 24300, so the two are 10
    // months apart.
    return qint64(date.year()) * 12 + date.month() - 1;
}

// Adds every day's sum to the bucket `index` gives it, -1 for none.
template<typename Index>
void addUp(QList<Sum> &sums, const QList<Sum> &days, Index index)
{
    for (const Sum &day : days) {
        // A day-sum without a valid date has no bucket and is skipped.
        if (!day.first.isValid())
            continue;
        const qint64 i = index(day.first);
        // Days before or after the range give an index outside the list and are dropped, so
        // callers may pass wider lists than the range.
        if (i < 0 || i >= sums.size())
            continue;
        sums[i].seconds += day.seconds;
        sums[i].money += day.money;
        sums[i].bytes += day.bytes;
    }
}

// Each record as the sum of the day it counts in.
QList<Sum> byStartDate(const QList<ConnectionRecord> &records)
{
    QList<Sum> days;
    days.reserve(records.size());
    for (const ConnectionRecord &r : records)
        days.append({startDate(r), r.seconds, r.money, r.bytes()});
    return days;
}

} // namespace

QDate startDate(const ConnectionRecord &record)
{
    // date() of a QDateTime is the date in its own zone or offset.
    return record.started.date();
}

QList<Sum> perDay(const QList<ConnectionRecord> &records, QDate lastDay, int count)
{
    return perDay(byStartDate(records), lastDay, count);
}

QList<Sum> perMonth(const QList<ConnectionRecord> &records, QDate lastMonth, int count)
{
    return perMonth(byStartDate(records), lastMonth, count);
}

QList<Sum> perDay(const QList<Sum> &days, QDate lastDay, int count)
{
    QList<Sum> sums;
    if (!lastDay.isValid() || count <= 0)
        return sums;
    // For example, lastDay 10 May with count 3 gives firstDay 8 May and buckets for 8, 9 and 10
    // May.
    const QDate firstDay = lastDay.addDays(1 - count);
    for (int i = 0; i < count; ++i)
        sums.append({firstDay.addDays(i)});
    addUp(sums, days, [firstDay](QDate date) { return firstDay.daysTo(date); });
    return sums;
}

QList<Sum> perMonth(const QList<Sum> &days, QDate lastMonth, int count)
{
    QList<Sum> sums;
    if (!lastMonth.isValid() || count <= 0)
        return sums;
    // For example, lastMonth 15 March with count 2 gives firstMonth 1 February and buckets for
    // February and March.
    const QDate firstMonth = firstOfMonth(lastMonth).addMonths(1 - count);
    for (int i = 0; i < count; ++i)
        sums.append({firstMonth.addMonths(i)});
    const qint64 origin = monthNumber(firstMonth);
    addUp(sums, days, [origin](QDate date) { return monthNumber(date) - origin; });
    return sums;
}

Sum dayTotal(const QList<ConnectionRecord> &records, QDate day)
{
    const QList<Sum> sums = perDay(records, day, 1);
    return sums.isEmpty() ? Sum{} : sums.first();
}

Sum monthTotal(const QList<ConnectionRecord> &records, QDate month)
{
    const QList<Sum> sums = perMonth(records, month, 1);
    return sums.isEmpty() ? Sum{} : sums.first();
}

QList<Sum> perDay(const HistoryView &history, QDate lastDay, int count)
{
    if (!lastDay.isValid() || count <= 0)
        return {};
    // Only the days of the range are asked of the view, so the cost does not grow with the
    // history.
    return perDay(history.daySums(lastDay.addDays(1 - count), lastDay), lastDay, count);
}

QList<Sum> perMonth(const HistoryView &history, QDate lastMonth, int count)
{
    if (!lastMonth.isValid() || count <= 0)
        return {};
    // With lastMonth 15 March and count 2, next is 1 April, so the read runs from 1 February to 31
    // March.
    const QDate next = firstOfMonth(lastMonth).addMonths(1);
    return perMonth(history.daySums(next.addMonths(-count), next.addDays(-1)), lastMonth, count);
}

Sum dayTotal(const HistoryView &history, QDate day)
{
    const QList<Sum> sums = perDay(history, day, 1);
    return sums.isEmpty() ? Sum{} : sums.first();
}

Sum monthTotal(const HistoryView &history, QDate month)
{
    const QList<Sum> sums = perMonth(history, month, 1);
    return sums.isEmpty() ? Sum{} : sums.first();
}

Sum periodTotal(const HistoryView &history, QDate day, int periodDay)
{
    const QDate first = BillingPeriod::start(day, periodDay);
    Sum total{first};
    // The view gives each day at most once, so the days are added up directly without buckets.
    for (const Sum &d : history.daySums(first, day)) {
        total.seconds += d.seconds;
        total.money += d.money;
        total.bytes += d.bytes;
    }
    return total;
}

} // namespace HistorySums
