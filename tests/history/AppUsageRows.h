#pragma once

// The programs' rows of the tests: made from plain text, and told as lines
// for comparisons that name what differs.
#include "history/AppUsageRecord.h"

#include <QStringList>

inline AppUsageRecord app(const char *appId, const char *displayName, const char *program,
                          qint64 received, qint64 sent, qint64 money)
{
    return {QString::fromUtf8(appId), QString::fromUtf8(displayName), QString::fromUtf8(program),
            received, sent, money};
}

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
