#pragma once

#include "history/AppUsageRecord.h"
#include "history/ConnectionRecord.h"

#include <QList>

// The programs' rows of many connections as one list, the rule both the file
// and a list in memory follow.
namespace AppUsageSums {

// One row per application and program: the bytes and money of every row of
// theirs added up, and the display name of the newest connection that had
// one (by the instant it started, then by id; within a connection, its first
// row that has one). Sorted by application id, then program, so that two
// histories of the same connections give the same list.
QList<AppUsageRecord> perProgram(const QList<ConnectionRecord> &records);

} // namespace AppUsageSums
