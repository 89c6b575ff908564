/*
 * Serves the history window from connections held in memory: the constructor sorts them once
 * newest first, by start and then by id, and every read walks or searches that sorted list. page()
 * relies on that order for its binary search, and the programs' sums go through AppUsageSums, as
 * the file's reads do.
 */
#include "history/HistoryList.h"

#include "history/AppUsageSums.h"

#include <algorithm>

HistoryList::HistoryList(QList<ConnectionRecord> records)
    : m_records(std::move(records))
{
    // Stable, so records equal in start and id keep the order they were given in.
    std::stable_sort(m_records.begin(), m_records.end(), &HistoryList::newerFirst);
}

bool HistoryList::newerFirst(const ConnectionRecord &a, const ConnectionRecord &b)
{
    if (a.started != b.started)
        return a.started > b.started;
    return a.id > b.id;
}

QList<HistorySums::Sum> HistoryList::daySums(QDate first, QDate last) const
{
    if (!first.isValid() || !last.isValid() || first > last)
        return {};
    // Counts back from last: first 1 March and last 3 March give daysTo 2, so 3 days.
    return HistorySums::perDay(m_records, last, int(first.daysTo(last)) + 1);
}

QList<ConnectionRecord> HistoryList::page(const ConnectionRecord *after, int count) const
{
    auto from = m_records.cbegin();
    if (after)
        from = std::upper_bound(m_records.cbegin(), m_records.cend(), *after, &HistoryList::newerFirst);
    // The count is clamped to zero and to what remains: 5 left and a count of 10 give 5.
    const auto to = from + std::min<qsizetype>(std::max(count, 0), m_records.cend() - from);
    return QList<ConnectionRecord>(from, to);
}

QList<AppUsageRecord> HistoryList::appUsage(qint64 connectionId) const
{
    const auto found = std::find_if(m_records.cbegin(), m_records.cend(),
                                    [connectionId](const ConnectionRecord &r) {
                                        return r.id == connectionId;
                                    });
    // An unknown id gives an empty list.
    return found == m_records.cend() ? QList<AppUsageRecord>()
                                     : AppUsageSums::perProgram({*found});
}

QList<AppUsageRecord> HistoryList::appUsageBetween(QDate first, QDate last) const
{
    if (!first.isValid() || !last.isValid() || first > last)
        return {};
    QList<ConnectionRecord> inRange;
    for (const ConnectionRecord &r : m_records) {
        // The same start-date rule that daySums() applies through HistorySums.
        const QDate day = HistorySums::startDate(r);
        if (day >= first && day <= last)
            inRange.append(r);
    }
    return AppUsageSums::perProgram(inRange);
}
