#pragma once

#include "history/AppUsageRecord.h"
#include "history/ConnectionRecord.h"
#include "history/HistorySums.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class HistoryFile;
class QSqlQuery;

// The reads of the history file. Each goes through read(): nothing when the
// file is not open, and a failure, or damage met in the middle of the rows,
// counted and told by the file, which sets a damaged one aside.
class HistoryReader final
{
public:
    explicit HistoryReader(HistoryFile &file);

    // Runs `statement` with the named values given and hands each row to
    // `row`; false when the file is not open or the read failed.
    bool read(const QString &statement, const QVariantMap &values, const char *what,
              const std::function<void(const QSqlQuery &)> &row) const;

    // Up to `count` connections newest first, after `after` when it is given.
    QList<ConnectionRecord> page(const ConnectionRecord *after, int count) const;

    // The sums of the days from `first` to `last` by the local date each
    // connection started on, through the index on the start.
    QList<HistorySums::Sum> daySums(QDate first, QDate last) const;

    struct Data
    {
        qint64 total = 0;
        qint64 roaming = 0;
    };
    // The bytes of the connections that started on the local days from
    // `from` up to the day before `until`, and those moved while roaming:
    // the same sums by day, added up.
    Data dataBetween(QDate from, QDate until) const;

    // A connection's programs, and those of the connections of a range of
    // days, summed by AppUsageSums.
    QList<AppUsageRecord> appUsage(qint64 connectionId) const;
    QList<AppUsageRecord> appUsageBetween(QDate first, QDate last) const;

private:
    // A day's sums with the bytes moved while roaming.
    struct DaySum
    {
        HistorySums::Sum sum;
        qint64 roaming = 0;
    };
    // The one query of sums by day, for the window's days and the meter's
    // billing period alike.
    QList<DaySum> sumsByDay(QDate first, QDate last, const char *what) const;

    HistoryFile &m_file;
};
