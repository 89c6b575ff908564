#pragma once

#include "history/ConnectionRecord.h"
#include "history/ConnectionWriter.h"
#include "history/HistoryFile.h"
#include "history/HistoryReader.h"
#include "history/HistorySchema.h"
#include "history/HistoryView.h"
#include "history/OperatorAnswers.h"
#include "history/UssdRecord.h"

#include <QList>
#include <QString>

class Clock;
class QDate;

// The connection history in kalvine-history.sqlite beside kalvine.ini: a row
// per counted connection, written when it starts and brought up to date at
// every balance checkpoint, so a crash leaves the row with its last one. A
// history that cannot be opened or written never stops the counting: every
// call then does nothing and says so by its result. Opening reads a few
// pages whatever the size of the file; a damaged page met later fails the
// call that meets it, and the file is then kept aside and a new one started,
// as when the damage shows on opening.
//
// One object for its callers over the parts that change for reasons of
// their own: the file and its checks (HistoryFile), the schema
// (HistorySchema), the writes of connections (ConnectionWriter), the reads
// (HistoryReader) and the operator's answers (OperatorAnswers).
class History final : public HistoryView
{
public:
    // clock gives the time a kept damaged file is named after; it must
    // outlive the history.
    History(QString path, const Clock &clock);
    ~History() override;
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    QString path() const { return m_file.path(); }

    // Opens the file, creating it or bringing an older schema up to date.
    // Anything at the path that is not a history (a damaged file, another
    // program's database, a folder) is kept aside under a new name and a new
    // one is made. False when no history can be kept this run: the folder
    // cannot be written, or a newer Kalvine wrote the file.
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
    // database: one replaced, overwritten, cut short or removed while the
    // meter runs is set aside as a damaged one is, and the new file gets
    // every row and answer this run wrote, under the same ids. A history
    // that could not be opened is tried again at the next write.
    //
    // The name a damaged or foreign file was kept under since the last call,
    // at opening or while running; empty when none was.
    QString takeKeptAside();
    // Whether the file was removed while running, and a new one holding this
    // run's rows started in its place, since the last call: nothing was kept
    // aside, yet the rows of earlier runs are no longer there.
    bool takeGoneWhileRunning();

    // The bytes of the connections that started on the local days from
    // `from` up to the day before `until`, as far as they are known, and
    // those of them moved while roaming.
    using Data = HistoryReader::Data;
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
    int failedReads() const override { return m_file.failures(); }

    // An answer of the operator to a balance request; its row id, or 0.
    qint64 addUssd(const UssdRecord &record);
    // The user put the answer's amount in force.
    bool markUssdApplied(qint64 id);
    // The answers, newest first, at most `count` of them.
    QList<UssdRecord> ussdAnswers(int count) const;

    // The schema this program writes.
    static constexpr int kSchemaVersion = HistorySchema::kVersion;

private:
    // Declared in this order: the file first, and the writers register what
    // a new file gets in the order the rows were first written.
    HistoryFile m_file;
    HistoryReader m_reader;
    ConnectionWriter m_connections;
    OperatorAnswers m_answers;
};
