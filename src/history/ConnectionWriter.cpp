#include "history/ConnectionWriter.h"

#include "history/AppUsageSums.h"
#include "history/HistoryFile.h"
#include "history/HistorySql.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <utility>

namespace {

using HistorySql::countValue;
using HistorySql::endedByValue;
using HistorySql::rollBack;
using HistorySql::run;
using HistorySql::timeValue;

// The operator can change within a connection (roaming begins on another
// network), so every write of the row carries it.
void bindMobile(QSqlQuery &query, const ConnectionRecord &record)
{
    query.bindValue(QStringLiteral(":operator"), record.operatorName);
    query.bindValue(QStringLiteral(":roamed"), record.roamed ? 1 : 0);
    query.bindValue(QStringLiteral(":roaming_bytes"), record.roamingBytes);
}

// Replaces the programs' rows of a connection by those given. An empty list
// leaves the stored ones: the counting service may not have answered yet.
// Two rows of one program (two windows of an application, each in a scope
// of its own) are stored as their sum.
bool writeApps(QSqlQuery &query, qint64 connection, const QList<AppUsageRecord> &apps)
{
    if (apps.isEmpty())
        return true;
    query.prepare(QStringLiteral("DELETE FROM app_usage WHERE connection = :connection"));
    query.bindValue(QStringLiteral(":connection"), connection);
    if (!query.exec())
        return false;
    ConnectionRecord record;
    record.apps = apps;
    query.prepare(QStringLiteral(
        "INSERT INTO app_usage (connection, app_id, display_name, program, received, sent, money)"
        " VALUES (:connection, COALESCE(:app_id, ''), COALESCE(:display_name, ''),"
        " COALESCE(:program, ''), :received, :sent, :money)"));
    for (const AppUsageRecord &app : AppUsageSums::perProgram({record})) {
        query.bindValue(QStringLiteral(":connection"), connection);
        query.bindValue(QStringLiteral(":app_id"), app.appId);
        query.bindValue(QStringLiteral(":display_name"), app.displayName);
        query.bindValue(QStringLiteral(":program"), app.program);
        query.bindValue(QStringLiteral(":received"), app.received);
        query.bindValue(QStringLiteral(":sent"), app.sent);
        query.bindValue(QStringLiteral(":money"), app.money);
        if (!query.exec())
            return false;
    }
    return true;
}

} // namespace

ConnectionWriter::ConnectionWriter(HistoryFile &file)
    : m_file(file)
{
    m_file.onNewFile([this] { refill(); });
}

void ConnectionWriter::refill()
{
    m_runRows.writeAgain([this](const ConnectionRecord &row) { insert(row, true); });
}

int ConnectionWriter::recoverCrashed()
{
    // Only for the file opened at start: one opened later by a write of this
    // run may hold this run's counted rows.
    if (!m_file.isOpen() || !m_file.readyToWrite())
        return 0;
    QSqlQuery query(m_file.database());
    query.prepare(QStringLiteral(
        "UPDATE connections SET ended_by = :crash WHERE ended_by IS NULL OR ended_by = ''"));
    query.bindValue(QStringLiteral(":crash"), QStringLiteral("crash"));
    if (!query.exec()) {
        m_file.failed(query, "end crashed rows");
        return 0;
    }
    return query.numRowsAffected();
}

qint64 ConnectionWriter::begin(const ConnectionRecord &record)
{
    if (!record.started.isValid() || !m_file.readyToWrite())
        return 0;
    return m_runRows.add(record, [this](const ConnectionRecord &row) { return insert(row, false); });
}

qint64 ConnectionWriter::insert(const ConnectionRecord &record, bool keepId)
{
    const QSqlDatabase db = m_file.database();
    QSqlQuery query(db);
    // A row written again into a new file has no second chance there, and
    // its failure must not start yet another file.
    const auto fail = [&] {
        if (!keepId)
            m_file.failed(query, "add a connection");
        return 0;
    };
    // The row and its programs together, or neither; the lock taken first,
    // so that no other writer's commit can come between our read and write.
    if (!run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return fail();
    // Qt binds a null QString as NULL; COALESCE keeps an unset tariff or link
    // the empty text the columns hold.
    query.prepare(QStringLiteral(
        "INSERT INTO connections (id, started, ended, seconds, money, balance, tariff, link,"
        " ended_by, connection, received, sent, operator, roamed, roaming_bytes)"
        " VALUES (:id, :started, :ended, :seconds, :money, :balance, COALESCE(:tariff, ''),"
        " COALESCE(:link, ''), :ended_by, COALESCE(:connection, ''), :received, :sent,"
        " COALESCE(:operator, ''), :roamed, :roaming_bytes)"));
    // A NULL id takes the next one; a row of this run written again into a
    // new file keeps its own.
    query.bindValue(QStringLiteral(":id"), keepId ? QVariant(record.id) : QVariant());
    query.bindValue(QStringLiteral(":started"), timeValue(record.started));
    query.bindValue(QStringLiteral(":ended"), timeValue(record.ended));
    query.bindValue(QStringLiteral(":seconds"), record.seconds);
    query.bindValue(QStringLiteral(":money"), record.money);
    query.bindValue(QStringLiteral(":balance"), record.balance);
    query.bindValue(QStringLiteral(":tariff"), record.tariff);
    query.bindValue(QStringLiteral(":link"), record.link);
    query.bindValue(QStringLiteral(":connection"), record.connection);
    query.bindValue(QStringLiteral(":received"), countValue(record.received));
    query.bindValue(QStringLiteral(":sent"), countValue(record.sent));
    query.bindValue(QStringLiteral(":ended_by"), endedByValue(record.endedBy));
    bindMobile(query, record);
    qint64 id = 0;
    if (query.exec())
        id = query.lastInsertId().toLongLong();
    if (id <= 0 || !writeApps(query, id, record.apps) || !run(query, QStringLiteral("COMMIT"))) {
        rollBack(db);
        return fail();
    }
    return id;
}

bool ConnectionWriter::update(const ConnectionRecord &record)
{
    if (record.id <= 0 || !m_file.readyToWrite())
        return false;
    // Kept first: a file started anew by this call's failure gets it too.
    ConnectionRecord *const known = m_runRows.find(record.id);
    if (known) {
        QList<AppUsageRecord> apps = record.apps.isEmpty() ? known->apps : record.apps;
        *known = record;
        known->apps = std::move(apps);
    }
    const QSqlDatabase db = m_file.database();
    QSqlQuery query(db);
    // The row and its programs together, or neither.
    if (!run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return m_file.failed(query, "update a connection") && known;
    query.prepare(QStringLiteral(
        "UPDATE connections SET ended = :ended, seconds = :seconds, money = :money,"
        " balance = :balance, ended_by = :ended_by, received = :received, sent = :sent,"
        " operator = COALESCE(:operator, ''), roamed = :roamed, roaming_bytes = :roaming_bytes"
        " WHERE id = :id"));
    query.bindValue(QStringLiteral(":ended"), timeValue(record.ended));
    query.bindValue(QStringLiteral(":seconds"), record.seconds);
    query.bindValue(QStringLiteral(":money"), record.money);
    query.bindValue(QStringLiteral(":balance"), record.balance);
    query.bindValue(QStringLiteral(":ended_by"), endedByValue(record.endedBy));
    query.bindValue(QStringLiteral(":received"), countValue(record.received));
    query.bindValue(QStringLiteral(":sent"), countValue(record.sent));
    query.bindValue(QStringLiteral(":id"), record.id);
    bindMobile(query, record);
    const bool rowWritten = query.exec();
    if (rowWritten && query.numRowsAffected() != 1) {
        // No such row: nothing to write the programs to either.
        rollBack(db);
        return false;
    }
    if (!rowWritten || !writeApps(query, record.id, record.apps)
        || !run(query, QStringLiteral("COMMIT"))) {
        rollBack(db);
        // A file started anew holds the row as it is now.
        return m_file.failed(query, "update a connection") && known;
    }
    return true;
}
