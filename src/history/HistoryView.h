#pragma once

#include "history/ConnectionRecord.h"
#include "history/HistorySums.h"

#include <QDate>
#include <QList>

// What the statistics window reads of a history: the sums of a range of days
// and the connections a page at a time, so that neither costs more as the
// history grows by years. The file's History is one; a list in memory is
// another.
class HistoryView
{
public:
    virtual ~HistoryView() = default;

    // The sums of the days from `first` to `last`, a day at most once, in no
    // particular order; a day without connections may be left out. Empty as
    // well when the history cannot be read.
    virtual QList<HistorySums::Sum> daySums(QDate first, QDate last) const = 0;

    // Up to `count` connections newest first (by the instant each started,
    // then by id): from the newest when `after` is null, else those that
    // come after it. Fewer than `count` at the end, or when the history
    // cannot be read.
    virtual QList<ConnectionRecord> page(const ConnectionRecord *after, int count) const = 0;

    // The programs' rows of one connection, as last written: one per
    // application and program, in the order AppUsageSums::perProgram() gives.
    virtual QList<AppUsageRecord> appUsage(qint64 connectionId) const
    {
        Q_UNUSED(connectionId);
        return {};
    }
    // The programs' rows of the connections that started on the local days
    // from `first` to `last`, summed: one row per application and program, as
    // AppUsageSums::perProgram() sums them. Empty as well when the history
    // cannot be read.
    virtual QList<AppUsageRecord> appUsageBetween(QDate first, QDate last) const
    {
        Q_UNUSED(first);
        Q_UNUSED(last);
        return {};
    }

    // How many reads have failed since the history was opened: a reader of
    // many pages tells a short page that is the end from one that failed.
    virtual int failedReads() const { return 0; }
};
