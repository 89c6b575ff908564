/*
 * Test double for HistoryView: day sums and pages go to a HistoryList built from the same records,
 * and app usage is answered from a second copy in m_records. Both copies are set only in the
 * constructor.
 */
#pragma once

#include "history/HistoryList.h"
#include "history/HistorySums.h"

#include <QPair>

// A history in memory that also answers the programs' rows from each
// record's apps, summed by application and program the plain way, and
// counts how often they were read.
class AppUsageHistory final : public HistoryView
{
public:
    // m_list copies records before m_records moves from it, because members are initialised in
    // declaration order; swapping the two declarations would leave m_list empty.
    explicit AppUsageHistory(QList<ConnectionRecord> records = {})
        : m_list(records)
        , m_records(std::move(records))
    {
    }

    QList<HistorySums::Sum> daySums(QDate first, QDate last) const override
    {
        return m_list.daySums(first, last);
    }
    QList<ConnectionRecord> page(const ConnectionRecord *after, int count) const override
    {
        return m_list.page(after, count);
    }

    QList<AppUsageRecord> appUsage(qint64 connectionId) const override
    {
        // Every call counts, even one that finds no record.
        ++reads;
        for (const ConnectionRecord &record : m_records) {
            if (record.id == connectionId)
                return record.apps;
        }
        return {};
    }

    QList<AppUsageRecord> appUsageBetween(QDate first, QDate last) const override
    {
        ++reads;
        QList<AppUsageRecord> sums;
        for (const ConnectionRecord &record : m_records) {
            // A record is in the range by its start date, with both ends included.
            const QDate day = HistorySums::startDate(record);
            if (day < first || day > last)
                continue;
            for (const AppUsageRecord &row : record.apps) {
                auto sum = std::find_if(sums.begin(), sums.end(), [&row](const AppUsageRecord &s) {
                    return s.appId == row.appId && s.program == row.program;
                });
                if (sum == sums.end()) {
                    // The first row for a pair is kept whole; for example, rows of 10 and 5
                    // received give one row with 15.
                    sums.append(row);
                    continue;
                }
                sum->received += row.received;
                sum->sent += row.sent;
                sum->money += row.money;
            }
        }
        return sums;
    }

    // The reads of programs' rows so far.
    mutable int reads = 0;

private:
    HistoryList m_list;
    QList<ConnectionRecord> m_records;
};
