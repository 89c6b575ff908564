/*
 * Gives one object for the history: it owns the history file and builds a reader, a connection
 * writer and an answers store on it, then passes each call to one of them.
 */
#include "history/History.h"

#include <limits>

// The reader, writer and answers store all hold m_file, and the answers store also holds the
// reader, so those members must be built after the ones they take.
History::History(QString path, const Clock &clock)
    : m_file(std::move(path), clock)
    , m_reader(m_file)
    , m_connections(m_file)
    , m_answers(m_file, m_reader)
{
}

History::~History() = default;

bool History::open()
{
    return m_file.open();
}

bool History::isOpen() const
{
    return m_file.isOpen();
}

QString History::takeKeptAside()
{
    return m_file.takeKeptAside();
}

bool History::takeGoneWhileRunning()
{
    return m_file.takeGoneWhileRunning();
}

// Acts only while the file opened at start is open and ready to write; otherwise it returns 0.
int History::recoverCrashed()
{
    return m_connections.recoverCrashed();
}

qint64 History::begin(const ConnectionRecord &record)
{
    return m_connections.begin(record);
}

bool History::update(const ConnectionRecord &record)
{
    return m_connections.update(record);
}

QList<ConnectionRecord> History::connections() const
{
    // Every row: a page with no starting row and the largest int as its count.
    return m_reader.page(nullptr, std::numeric_limits<int>::max());
}

QList<ConnectionRecord> History::page(const ConnectionRecord *after, int count) const
{
    return m_reader.page(after, count);
}

QList<HistorySums::Sum> History::daySums(QDate first, QDate last) const
{
    return m_reader.daySums(first, last);
}

History::Data History::dataBetween(const QDate &from, const QDate &until) const
{
    return m_reader.dataBetween(from, until);
}

QList<AppUsageRecord> History::appUsage(qint64 connectionId) const
{
    return m_reader.appUsage(connectionId);
}

QList<AppUsageRecord> History::appUsageBetween(QDate first, QDate last) const
{
    return m_reader.appUsageBetween(first, last);
}

qint64 History::addUssd(const UssdRecord &record)
{
    return m_answers.add(record);
}

bool History::markUssdApplied(qint64 id)
{
    return m_answers.markApplied(id);
}

QList<UssdRecord> History::ussdAnswers(int count) const
{
    return m_answers.newest(count);
}
