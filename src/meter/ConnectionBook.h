#pragma once

#include "history/ConnectionRecord.h"
#include "history/History.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The history rows of this run on their way to the file: the counted
// connection's, written at its first tick, its checkpoints and its end, and
// those of ended connections whose last write failed, written again at each
// checkpoint until they land. A history that cannot be written is told once
// until a write works again; a damaged file set aside is told each time.
class ConnectionBook : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionBook(History &history, QObject *parent = nullptr);

    // The counted connection's row.
    ConnectionRecord &row() { return m_row; }
    const ConnectionRecord &row() const { return m_row; }
    // A new connection's row, not written yet.
    void open(const ConnectionRecord &row);
    // Writes the counted row as it stands; an ended one (endedBy set) that
    // does not reach the file is kept for retry().
    bool write();
    // An ended connection's row brought up to date after its end (its
    // programs' last counts): written again, or kept for retry().
    void amend(const ConnectionRecord &row);
    // Writes the rows kept from ended connections; true when none is left.
    bool retry();
    // Whether a row of this run is not in the file as it stands.
    bool behind() const { return !m_unwritten.isEmpty(); }
    // Rows kept for the next write, oldest first.
    const QList<ConnectionRecord> &unwritten() const { return m_unwritten; }
    // Rows of ended connections to write with the others, as a run that
    // could not write them left them; `stored` is what the file already
    // holds of each (by id), zero for one it never got.
    void keep(const QList<ConnectionRecord> &rows, const QHash<qint64, History::Data> &stored);
    // What the file holds of a row this run wrote, by its id.
    History::Data stored(qint64 id) const { return m_stored.value(id); }
    // The bytes of the kept rows that started on the days from `from` up to
    // the day before `until` and that the file does not hold yet.
    History::Data notInHistory(const QDate &from, const QDate &until) const;

    // A history file kept aside since the last look (at opening, or found
    // damaged by a write), or taken away while the meter ran, is told.
    void tellKeptAside();

signals:
    // A row reached the file.
    void written();
    // Rows cannot be written; told once until a write works again.
    void notWritten();
    // A damaged or foreign history file was kept under this name and a new
    // one started with this run's rows.
    void keptAside(const QString &name);
    // The history file was taken away while the meter ran; a new one was
    // started with this run's rows.
    void startedAnew();

private:
    bool put(ConnectionRecord &row);
    void outcome(bool written);

    History &m_history;
    ConnectionRecord m_row;
    QList<ConnectionRecord> m_unwritten;
    // The bytes of each row as it last reached the file, by id.
    QHash<qint64, History::Data> m_stored;
    bool m_failureTold = false;
};
