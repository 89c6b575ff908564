#pragma once

#include "history/ConnectionRecord.h"

#include <QList>

class Clock;
class QDate;
#include <QString>

// The connection history in kalvine-history.sqlite beside kalvine.ini: a row
// per counted connection, written when it starts and brought up to date at
// every balance checkpoint, so a crash leaves the row with its last one. A
// history that cannot be opened or written never stops the counting: every
// call then does nothing and says so by its result.
class History
{
public:
    // clock gives the time a kept damaged file is named after; it must
    // outlive the history.
    History(QString path, const Clock &clock);
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    QString path() const { return m_path; }

    // Opens the file, creating it or bringing an older schema up to date. A
    // file that is not a history database is kept aside under a new name and
    // a new one is made. False when no history can be kept this run: the
    // folder cannot be written, or a newer Kalvine wrote the file.
    bool open();
    bool isOpen() const;

    // Rows left without an end by a meter that died are ended as "crash".
    // Returns how many.
    int recoverCrashed();

    // A new connection; its row id, or 0 when it could not be written.
    qint64 begin(const ConnectionRecord &record);
    // The row's end, seconds, money and balance so far, and endedBy once it
    // is over.
    bool update(const ConnectionRecord &record);

    // The bytes of the connections that started on the local days from
    // `from` up to the day before `until`, as far as they are known.
    qint64 dataBetween(const QDate &from, const QDate &until) const;

    // Every connection, newest first: by the instant it started, then by id.
    QList<ConnectionRecord> connections() const;

    // The schema this program writes.
    static constexpr int kSchemaVersion = 4;

private:
    QString m_path;
    const Clock &m_clock;
    QString m_connectionName;
    bool m_open = false;
};
