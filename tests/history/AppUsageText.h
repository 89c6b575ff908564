#pragma once

// The programs' rows as lines of text, for comparisons that name what differs.
#include "history/AppUsageRecord.h"

#include <QStringList>

inline QStringList describeApps(const QList<AppUsageRecord> &apps)
{
    QStringList lines;
    for (const AppUsageRecord &a : apps)
        lines << QStringLiteral("%1|%2|%3: %4 in, %5 out, %6 k")
                     .arg(a.appId, a.displayName, a.program)
                     .arg(a.received)
                     .arg(a.sent)
                     .arg(a.money);
    return lines;
}
