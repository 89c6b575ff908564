#pragma once

#include "history/ConnectionRecord.h"

#include <QList>
#include <QObject>
#include <QString>

class History;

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

    // A history file kept aside since the last look (at opening, or found
    // damaged by a write) is told.
    void tellKeptAside();

signals:
    // A row reached the file.
    void written();
    // Rows cannot be written; told once until a write works again.
    void notWritten();
    // A damaged or foreign history file was kept under this name and a new
    // one started with this run's rows.
    void keptAside(const QString &name);

private:
    bool put(ConnectionRecord &row);
    void outcome(bool written);

    History &m_history;
    ConnectionRecord m_row;
    QList<ConnectionRecord> m_unwritten;
    bool m_failureTold = false;
};
