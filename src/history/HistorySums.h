#pragma once

#include "history/ConnectionRecord.h"

#include <QDate>
#include <QList>

class HistoryView;

// The time, money and data of the history summed by calendar day and month. A
// connection counts whole in the day it started, that day taken in the UTC
// offset its start carries: the date the user's clock showed when it began,
// however long it ran and whatever the zone is now. Days are calendar dates,
// so a 23-hour or 25-hour day is one bucket like any other.
namespace HistorySums {

struct Sum
{
    QDate first; // the day, or the first day of the month
    qint64 seconds = 0;
    qint64 money = 0; // kopecks
    qint64 bytes = 0; // received and sent, as far as known

    bool operator==(const Sum &) const = default;
};

// The date a connection counts in.
QDate startDate(const ConnectionRecord &record);

// The `count` days that end with `lastDay`, the oldest first; days without a
// connection are there with zeros.
QList<Sum> perDay(const QList<ConnectionRecord> &records, QDate lastDay, int count);

// The `count` calendar months that end with the month of `lastMonth` (any day
// of it), the oldest first.
QList<Sum> perMonth(const QList<ConnectionRecord> &records, QDate lastMonth, int count);

// The same from sums that are already by day (a day any number of times, in
// any order), as the history file gives them.
QList<Sum> perDay(const QList<Sum> &days, QDate lastDay, int count);
QList<Sum> perMonth(const QList<Sum> &days, QDate lastMonth, int count);

Sum dayTotal(const QList<ConnectionRecord> &records, QDate day);
// The month of `month`, any day of it.
Sum monthTotal(const QList<ConnectionRecord> &records, QDate month);

// The same from a history's sums by day, which reads only the days asked.
QList<Sum> perDay(const HistoryView &history, QDate lastDay, int count);
QList<Sum> perMonth(const HistoryView &history, QDate lastMonth, int count);
Sum dayTotal(const HistoryView &history, QDate day);
Sum monthTotal(const HistoryView &history, QDate month);
// The billing period that holds `day`, from its first day to `day`.
Sum periodTotal(const HistoryView &history, QDate day, int periodDay);

} // namespace HistorySums
