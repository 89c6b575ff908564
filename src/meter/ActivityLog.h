#pragma once

#include <QString>
#include <QStringList>

class Clock;
class QDateTime;

// The append-only journal kalvine.log: the program's starts and stops and
// every connection with its totals. Each entry opens the file, appends its
// lines with CR LF and closes it again, so other programs may read it at any
// moment between entries. An entry that cannot be written is lost, but
// nothing else happens: the meter goes on counting.
class ActivityLog
{
public:
    // clock must outlive this object.
    ActivityLog(QString path, const Clock &clock);

    QString path() const { return m_path; }

    // Each returns whether the entry reached the file.
    bool load();       // the separator line, then "<stamp> - Load"
    bool connection(); // "<stamp> - Connection"
    // "<stamp> - Disconnection" and the three counters as last shown.
    bool disconnection(const QString &time, const QString &money, const QString &account);
    bool unload(); // "<stamp> - Unload"

    // The local date, a blank and the time with seconds, in the formats of
    // the default locale.
    static QString timeStamp(const QDateTime &at);

private:
    bool append(const QStringList &lines) const;
    QString stamped(const char *event) const;

    QString m_path;
    const Clock &m_clock;
};
