#include "history/HistoryReader.h"

#include "history/AppUsageSums.h"
#include "history/HistoryFile.h"
#include "history/HistorySchema.h"
#include "history/HistorySql.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using HistorySql::countFrom;
using HistorySql::timeFrom;
using HistorySql::timeValue;

// A row of HistorySchema::kColumns.
ConnectionRecord recordFrom(const QSqlQuery &query)
{
    ConnectionRecord r;
    r.id = query.value(0).toLongLong();
    r.started = timeFrom(query.value(1));
    r.ended = timeFrom(query.value(2));
    r.seconds = query.value(3).toLongLong();
    r.money = query.value(4).toLongLong();
    r.balance = query.value(5).toLongLong();
    r.tariff = query.value(6).toString();
    r.link = query.value(7).toString();
    r.endedBy = query.value(8).toString();
    r.connection = query.value(9).toString();
    r.received = countFrom(query.value(10));
    r.sent = countFrom(query.value(11));
    r.operatorName = query.value(12).toString();
    r.roamed = query.value(13).toLongLong() != 0;
    r.roamingBytes = query.value(14).toLongLong();
    return r;
}

// The programs' columns from `first` on: app_id, display_name, program,
// received, sent, money.
AppUsageRecord appFrom(const QSqlQuery &query, int first)
{
    AppUsageRecord app;
    app.appId = query.value(first).toString();
    app.displayName = query.value(first + 1).toString();
    app.program = query.value(first + 2).toString();
    app.received = query.value(first + 3).toLongLong();
    app.sent = query.value(first + 4).toLongLong();
    app.money = query.value(first + 5).toLongLong();
    return app;
}

bool isRange(QDate first, QDate last)
{
    return first.isValid() && last.isValid() && first <= last;
}

// Every start of a day D sorts from the text "D" up to, not including, the
// text of the next day, so a range of days is a stretch of the index on the
// start.
QVariantMap daysValues(QDate first, QDate last)
{
    return {{QStringLiteral(":from"), first.toString(Qt::ISODate)},
            {QStringLiteral(":to"), last.addDays(1).toString(Qt::ISODate)}};
}

} // namespace

HistoryReader::HistoryReader(HistoryFile &file)
    : m_file(file)
{
}

bool HistoryReader::read(const QString &statement, const QVariantMap &values, const char *what,
                         const std::function<void(const QSqlQuery &)> &row) const
{
    if (!m_file.isOpen())
        return false;
    QSqlQuery query(m_file.database());
    query.setForwardOnly(true);
    query.prepare(statement);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec()) {
        m_file.failed(query, what);
        return false;
    }
    while (query.next())
        row(std::as_const(query));
    // A damaged page can show in the middle of the rows.
    if (query.lastError().isValid()) {
        m_file.failed(query, what);
        return false;
    }
    return true;
}

QList<ConnectionRecord> HistoryReader::page(const ConnectionRecord *after, int count) const
{
    QList<ConnectionRecord> records;
    if (count <= 0)
        return records;
    // The start of the range stands alone in the first term, where SQLite
    // finds it in the index; a row value would make it scan from the top.
    const QString range = after ? QStringLiteral(" WHERE julianday(started) <= julianday(:s1)"
                                                  " AND (julianday(started) < julianday(:s2)"
                                                  " OR id < :id)")
                                 : QString();
    QVariantMap values{{QStringLiteral(":count"), count}};
    if (after) {
        values.insert(QStringLiteral(":s1"), timeValue(after->started));
        values.insert(QStringLiteral(":s2"), timeValue(after->started));
        values.insert(QStringLiteral(":id"), after->id);
    }
    if (!read(QStringLiteral("SELECT %1 FROM connections%2"
                             " ORDER BY julianday(started) DESC, id DESC LIMIT :count")
                  .arg(QLatin1String(HistorySchema::kColumns), range),
              values, "read connections",
              [&records](const QSqlQuery &row) { records.append(recordFrom(row)); }))
        return {};
    return records;
}

QList<HistoryReader::DaySum> HistoryReader::sumsByDay(QDate first, QDate last, const char *what) const
{
    QList<DaySum> sums;
    if (!isRange(first, last))
        return sums;
    // The index on the start covers every column summed but the roaming
    // bytes, which are read from the rows of the days asked.
    if (!read(QStringLiteral("SELECT substr(started, 1, 10), sum(seconds), sum(money), sum(%1),"
                             " sum(roaming_bytes) FROM connections"
                             " WHERE started >= :from AND started < :to"
                             " GROUP BY substr(started, 1, 10)")
                  .arg(QLatin1String(HistorySchema::kBytes)),
              daysValues(first, last), what, [&sums](const QSqlQuery &row) {
                  sums.append({{QDate::fromString(row.value(0).toString(), Qt::ISODate),
                                row.value(1).toLongLong(), row.value(2).toLongLong(),
                                row.value(3).toLongLong()},
                               row.value(4).toLongLong()});
              }))
        return {};
    return sums;
}

QList<HistorySums::Sum> HistoryReader::daySums(QDate first, QDate last) const
{
    QList<HistorySums::Sum> sums;
    for (const DaySum &day : sumsByDay(first, last, "sum the days"))
        sums.append(day.sum);
    return sums;
}

HistoryReader::Data HistoryReader::dataBetween(QDate from, QDate until) const
{
    Data data;
    for (const DaySum &day : sumsByDay(from, until.addDays(-1), "sum the data")) {
        data.total += day.sum.bytes;
        data.roaming += day.roaming;
    }
    return data;
}

QList<AppUsageRecord> HistoryReader::appUsage(qint64 connectionId) const
{
    if (connectionId <= 0)
        return {};
    ConnectionRecord connection;
    connection.id = connectionId;
    if (!read(QStringLiteral("SELECT app_id, display_name, program, received, sent, money"
                             " FROM app_usage WHERE connection = :id"),
              {{QStringLiteral(":id"), connectionId}}, "read a connection's programs",
              [&connection](const QSqlQuery &row) { connection.apps.append(appFrom(row, 0)); }))
        return {};
    return AppUsageSums::perProgram({connection});
}

QList<AppUsageRecord> HistoryReader::appUsageBetween(QDate first, QDate last) const
{
    if (!isRange(first, last))
        return {};
    QList<ConnectionRecord> connections;
    QHash<qint64, qsizetype> byId;
    const auto add = [&](const QSqlQuery &row) {
        const qint64 id = row.value(0).toLongLong();
        auto found = byId.constFind(id);
        if (found == byId.cend()) {
            found = byId.insert(id, connections.size());
            ConnectionRecord connection;
            connection.id = id;
            connection.started = timeFrom(row.value(1));
            connections.append(connection);
        }
        connections[*found].apps.append(appFrom(row, 2));
    };
    // The days are a stretch of the index on the start, as for the sums by
    // day; CROSS JOIN keeps the connections the outer loop, whatever SQLite
    // would guess of the tables' sizes, so each one's programs are found by
    // the key that begins with it and no other rows are read.
    if (!read(QStringLiteral(
                  "SELECT c.id, c.started, a.app_id, a.display_name, a.program, a.received, a.sent,"
                  " a.money FROM connections AS c CROSS JOIN app_usage AS a"
                  " WHERE c.started >= :from AND c.started < :to AND a.connection = c.id"),
              daysValues(first, last), "sum the programs", add))
        return {};
    return AppUsageSums::perProgram(connections);
}
