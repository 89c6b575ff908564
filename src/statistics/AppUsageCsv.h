#pragma once

#include "statistics/AppUsageTable.h"

#include <QByteArray>
#include <QList>

// The Applications page's rows as a CSV file, by the same rules as the
// history's export (UTF-8, a header line, RFC 4180 quoting, CR LF, money
// with a decimal point): a line per program of each application in the
// page's order, so that a spreadsheet's sum of a column is the range's.
// The columns: application id, name, program, received, sent, money.
QByteArray appUsageCsv(const QList<AppUsageTable::Application> &apps);
