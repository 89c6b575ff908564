#pragma once

#include "history/HistoryView.h"

// A history held in memory, for a window handed a list of connections: the
// same order and the same day rules as the file's.
class HistoryList final : public HistoryView
{
public:
    // The records in any order.
    explicit HistoryList(QList<ConnectionRecord> records = {});

    QList<HistorySums::Sum> daySums(QDate first, QDate last) const override;
    QList<ConnectionRecord> page(const ConnectionRecord *after, int count) const override;
    // Both from the records' own rows of programs, summed as the file sums them.
    QList<AppUsageRecord> appUsage(qint64 connectionId) const override;
    QList<AppUsageRecord> appUsageBetween(QDate first, QDate last) const override;

    // Newest first.
    const QList<ConnectionRecord> &records() const { return m_records; }

    // Whether a comes before b in the newest-first order.
    static bool newerFirst(const ConnectionRecord &a, const ConnectionRecord &b);

private:
    QList<ConnectionRecord> m_records;
};
