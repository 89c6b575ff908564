#pragma once

#include <QString>
#include <QStringList>

class Clock;
class QDateTime;

// The append-only journal kalvine.log: the program's starts and stops and
// every connection with its totals. Each entry opens the file, appends its
// lines with CR LF and closes it again, so other programs may read it at any
// moment between entries. An entry that cannot be written is kept, in order,
// and goes before the next entry once the file can be written again; the
// meter goes on counting meanwhile.
class ActivityLog
{
public:
    // clock must outlive this object.
    ActivityLog(QString path, const Clock &clock);

    QString path() const { return m_path; }

    // Each returns whether the entry, and every one kept before it, reached
    // the file.
    bool load();       // the separator line, then "<stamp> - Load"
    bool connection(); // "<stamp> - Connection"
    // "<stamp> - Disconnection" and the three counters as last shown.
    bool disconnection(const QString &time, const QString &money, const QString &account);
    bool unload(); // "<stamp> - Unload"

    // Writes the kept entries; true when none is left.
    bool retry();
    // The lines kept since the file could last be written.
    const QStringList &waiting() const { return m_waiting; }
    // Lines a run before could not write, to go before this run's.
    void keep(const QStringList &lines) { m_waiting = lines + m_waiting; }

    // The local date, a blank and the time with seconds, in the formats of
    // the default locale.
    static QString timeStamp(const QDateTime &at);

private:
    bool append(const QStringList &lines);
    QString stamped(const char *event) const;

    QString m_path;
    const Clock &m_clock;
    QStringList m_waiting;
};
