#pragma once

// What a meter left in its folder, read as another program would: the
// balance in kalvine.ini and the rows of the history.
#include "FakeClock.h"
#include "TestFiles.h"
#include "history/History.h"
#include "settings/AppDir.h"

#include <QRegularExpression>

#include <limits>

// The balance stored in the folder's settings file, in kopecks; the least
// qint64 when the file holds none.
inline qint64 storedBalance(const QString &dir)
{
    const QString text = QString::fromUtf8(readBytes(Settings::settingsPath(dir)));
    static const QRegularExpression keys(QStringLiteral("OstR=(-?\\d+)\r\nOstK=(\\d\\d)\r\n"));
    const QRegularExpressionMatch m = keys.match(text);
    if (!m.hasMatch())
        return std::numeric_limits<qint64>::min();
    const qint64 magnitude = qAbs(m.captured(1).toLongLong()) * 100 + m.captured(2).toLongLong();
    return m.captured(1).startsWith(u'-') ? -magnitude : magnitude;
}

// The folder's history, newest first; empty when it cannot be opened.
inline QList<ConnectionRecord> historyIn(const QString &dir)
{
    FakeClock clock;
    History history(Settings::historyPath(dir), clock);
    return history.open() ? history.connections() : QList<ConnectionRecord>();
}
