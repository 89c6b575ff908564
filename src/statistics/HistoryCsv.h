#pragma once

#include "history/ConnectionRecord.h"

#include <QByteArray>
#include <QList>

class HistoryView;
class QIODevice;

// The connection history as a CSV file for spreadsheet programs: UTF-8, a
// header line, then one line per connection in the list's order, fields
// separated by commas and quoted as RFC 4180 says, every line ended by CR LF.
// Times are ISO 8601 with their UTC offset, the time counted is whole
// seconds, and money and balance are amounts with a decimal point ("12.34",
// "-0.30"), so that every locale reads them as numbers. Whether a connection
// roamed is 1 or 0, which a spreadsheet sums and filters whatever its
// language.
QByteArray historyCsv(const QList<ConnectionRecord> &records);

// The same for every connection of a history, written to `out` a page at a
// time, so that the export of years holds no more than a page in memory.
// False when a write failed.
bool writeHistoryCsv(QIODevice &out, const HistoryView &history);
