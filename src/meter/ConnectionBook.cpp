/*
 * Writes this run's history rows through History and remembers, by id, the bytes the file holds of
 * each, so notInHistory counts only what is still missing. put adds a row the first time (id 0)
 * and updates it after that. write, amend and retry each finish in outcome, which reports a file
 * kept aside or gone and re-arms the told-once failure warning.
 */
#include "meter/ConnectionBook.h"

#include "history/History.h"

ConnectionBook::ConnectionBook(History &history, QObject *parent)
    : QObject(parent)
    , m_history(history)
{
}

void ConnectionBook::open(const ConnectionRecord &row)
{
    m_row = row;
    // Id 0 makes the first put add this row instead of updating an older one.
    m_row.id = 0;
}

// Added the first time, brought up to date after; a row whose first write
// failed is added by the next one.
bool ConnectionBook::put(ConnectionRecord &row)
{
    bool done = false;
    if (row.id == 0) {
        // An ended row is added whole; one still counted gets its end later.
        row.id = m_history.begin(row);
        // begin alone does not store an ended row's end, so update follows. If that update fails,
        // the id is already set, so a later put updates the row instead of adding it twice.
        done = row.id != 0 && (row.endedBy.isEmpty() || m_history.update(row));
    } else {
        done = m_history.update(row);
    }
    if (done)
        m_stored.insert(row.id, {row.bytes(), row.roamingBytes});
    return done;
}

void ConnectionBook::keep(const QList<ConnectionRecord> &rows,
                          const QHash<qint64, History::Data> &stored)
{
    m_unwritten.append(rows);
    for (auto it = stored.begin(); it != stored.end(); ++it)
        m_stored.insert(it.key(), it.value());
}

History::Data ConnectionBook::notInHistory(const QDate &from, const QDate &until) const
{
    History::Data data;
    for (const ConnectionRecord &row : m_unwritten) {
        const QDate day = row.started.date();
        if (day < from || day >= until)
            continue;
        // A row never added has nothing in the file. Otherwise only the part past its stored bytes
        // counts: 900 bytes with 600 stored adds 300.
        const History::Data held = row.id == 0 ? History::Data() : m_stored.value(row.id);
        data.total += row.bytes() - held.total;
        data.roaming += row.roamingBytes - held.roaming;
    }
    return data;
}

bool ConnectionBook::write()
{
    const bool done = put(m_row);
    if (!done && !m_row.endedBy.isEmpty())
        m_unwritten.append(m_row);
    outcome(done);
    return done;
}

void ConnectionBook::amend(const ConnectionRecord &row)
{
    for (ConnectionRecord &kept : m_unwritten) {
        // A kept row may still have id 0, so it is matched by its start and link.
        if (kept.started == row.started && kept.link == row.link) {
            kept.apps = row.apps;
            return;
        }
    }
    ConnectionRecord amended = row;
    if (m_row.started == row.started && m_row.link == row.link) {
        m_row.apps = row.apps;
        amended.id = m_row.id;
    }
    // A row neither in the file nor kept is not added twice.
    if (amended.id == 0)
        return;
    const bool done = put(amended);
    if (!done)
        m_unwritten.append(amended);
    outcome(done);
}

bool ConnectionBook::retry()
{
    if (m_unwritten.isEmpty())
        return true;
    QList<ConnectionRecord> left;
    for (ConnectionRecord &row : m_unwritten) {
        if (!put(row))
            left.append(row);
    }
    const bool done = left.isEmpty();
    // Any row that lands counts as written, so the failure warning is re-armed even while some
    // rows remain.
    outcome(left.size() < m_unwritten.size());
    m_unwritten = left;
    return done;
}

void ConnectionBook::tellKeptAside()
{
    const QString name = m_history.takeKeptAside();
    if (!name.isEmpty())
        emit keptAside(name);
    if (m_history.takeGoneWhileRunning())
        emit startedAnew();
}

void ConnectionBook::outcome(bool written)
{
    tellKeptAside();
    if (written) {
        m_failureTold = false;
        emit this->written();
        return;
    }
    if (m_failureTold)
        return;
    m_failureTold = true;
    emit notWritten();
}
