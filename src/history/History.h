#pragma once

#include "history/ConnectionRecord.h"
#include "history/HistoryView.h"
#include "history/UssdRecord.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class Clock;
class QDate;
class QSqlQuery;

// The connection history in kalvine-history.sqlite beside kalvine.ini: a row
// per counted connection, written when it starts and brought up to date at
// every balance checkpoint, so a crash leaves the row with its last one. A
// history that cannot be opened or written never stops the counting: every
// call then does nothing and says so by its result. Opening reads a few
// pages whatever the size of the file; a damaged page met later fails the
// call that meets it, and the file is then kept aside and a new one started,
// as when the damage shows on opening.
class History final : public HistoryView
{
public:
    // clock gives the time a kept damaged file is named after; it must
    // outlive the history.
    History(QString path, const Clock &clock);
    ~History() override;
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
    // Returns how many. Reads only those rows, through an index of its own.
    int recoverCrashed();

    // A new connection with its programs' rows; its row id, or 0 when it
    // could not be written.
    qint64 begin(const ConnectionRecord &record);
    // The row's end, seconds, money and balance so far, and endedBy once it
    // is over. The programs' rows given replace those stored, in the same
    // transaction: a failure of either writes neither. An empty list leaves
    // the stored ones, as the counting service may not have answered yet.
    bool update(const ConnectionRecord &record);

    // Before each write the file is checked to be the one opened and still a
    // database: one replaced, overwritten or cut short while the meter runs
    // is set aside as a damaged one is, and the new file gets every row this
    // run wrote, under the same ids. A history that could not be opened is
    // tried again at the next write.
    //
    // The name a damaged or foreign file was kept under since the last call,
    // at opening or while running; empty when none was.
    QString takeKeptAside();

    // The bytes of the connections that started on the local days from
    // `from` up to the day before `until`, as far as they are known, and
    // those of them moved while roaming.
    struct Data
    {
        qint64 total = 0;
        qint64 roaming = 0;
    };
    Data dataBetween(const QDate &from, const QDate &until) const;

    // Every connection, newest first: by the instant it started, then by id.
    // Their apps are left empty here and in page(): appUsage() reads them.
    QList<ConnectionRecord> connections() const;

    // The sums by the local date each connection started on, its first ten
    // characters as stored, through an index on the start.
    QList<HistorySums::Sum> daySums(QDate first, QDate last) const override;
    // A page of connections() from the index of their order; it costs the
    // same at the end of the history as at its start.
    QList<ConnectionRecord> page(const ConnectionRecord *after, int count) const override;
    // A connection's programs through the key of their table; those of the
    // connections of a range of days through the index on the start, then
    // that key, so neither reads the rows of other days.
    QList<AppUsageRecord> appUsage(qint64 connectionId) const override;
    QList<AppUsageRecord> appUsageBetween(QDate first, QDate last) const override;
    int failedReads() const override { return m_failedReads; }

    // An answer of the operator to a balance request; its row id, or 0.
    qint64 addUssd(const UssdRecord &record);
    // The user put the answer's amount in force.
    bool markUssdApplied(qint64 id);
    // The answers, newest first, at most `count` of them.
    QList<UssdRecord> ussdAnswers(int count) const;

    // The schema this program writes.
    static constexpr int kSchemaVersion = 7;

private:
    // Logs a failed statement; a damaged file is set aside and a new history
    // started with this run's rows, so that the calls after this one work.
    // True when that new history was started.
    bool failed(const QSqlQuery &query, const char *what) const;
    // Runs a read and hands each row to `row`; false, with the failure
    // counted and told as failed() does, when the read or a row fails.
    template<typename Row>
    bool readRows(QSqlQuery &query, const char *what, Row row) const;
    // Whether a write may go ahead: the file is still the one opened, or a
    // new one was started in its place, or a closed history opened now.
    bool readyToWrite();
    bool stillTheFileOpened() const;
    void rememberFile() const;
    void forgetFile() const;
    // Sets the file at the path aside and starts a new one with this run's rows.
    void startAnew() const;
    qint64 insert(const ConnectionRecord &record, bool keepId) const;

    // The file opened, as the system names it.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
    };

    QString m_path;
    const Clock &m_clock;
    QString m_connectionName;
    mutable int m_failedReads = 0;
    // A read that meets damage starts a new file, which a caller of a const
    // call sees only as the history it already was told had failed.
    mutable bool m_open = false;
    mutable std::optional<FileId> m_file;
    // A descriptor of that file, open while SQLite holds it.
    mutable int m_handle = -1;
    // Every row this run wrote, as last written: what a new file gets.
    mutable QMap<qint64, ConnectionRecord> m_runRows;
    mutable QString m_keptAside;
};
