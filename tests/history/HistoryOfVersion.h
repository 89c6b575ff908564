#pragma once

// Histories as each version of Kalvine wrote them, kept here as the old files
// are: the tables a version created, and rows that hold only what it kept.
// The program must read and upgrade every one of them.
#include "history/ConnectionRecord.h"
#include "history/UssdRecord.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QtDebug>

#include <iterator>

namespace historyOfVersion {

// What each version added, row N for version N: a few words for the test's
// row, its columns of the connections table, and a table of its own.
struct Version
{
    const char *added;
    const char *columns;
    const char *table;
};

inline constexpr Version kVersions[] = {
    {nullptr, nullptr, nullptr},
    {"connections, without their ends",
     "id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT,"
     " seconds INTEGER NOT NULL DEFAULT 0, money INTEGER NOT NULL DEFAULT 0,"
     " balance INTEGER NOT NULL DEFAULT 0, tariff TEXT NOT NULL DEFAULT '', ended_by TEXT",
     nullptr},
    {"the link and how it ended", ", link TEXT NOT NULL DEFAULT ''", nullptr},
    {"what was paid for", ", connection TEXT NOT NULL DEFAULT ''", nullptr},
    {"the bytes", ", received INTEGER, sent INTEGER", nullptr},
    {"the operator and roaming",
     ", operator TEXT NOT NULL DEFAULT '', roamed INTEGER NOT NULL DEFAULT 0,"
     " roaming_bytes INTEGER NOT NULL DEFAULT 0",
     nullptr},
    {"the operator's answers", "",
     "CREATE TABLE ussd_answers (id INTEGER PRIMARY KEY, answered TEXT NOT NULL,"
     " code TEXT NOT NULL DEFAULT '', operator TEXT NOT NULL DEFAULT '',"
     " reply TEXT NOT NULL DEFAULT '', amount INTEGER, estimate INTEGER NOT NULL DEFAULT 0,"
     " applied INTEGER NOT NULL DEFAULT 0)"},
    {"the programs' rows", "",
     "CREATE TABLE app_usage (connection INTEGER NOT NULL REFERENCES connections (id),"
     " app_id TEXT NOT NULL, display_name TEXT NOT NULL DEFAULT '',"
     " program TEXT NOT NULL DEFAULT '', received INTEGER NOT NULL, sent INTEGER NOT NULL,"
     " money INTEGER NOT NULL, PRIMARY KEY (connection, app_id, program)) WITHOUT ROWID"},
};

inline constexpr int kNewest = int(std::size(kVersions)) - 1;

// A time as every version stored it: ISO 8601 with milliseconds and the
// offset the clock had.
inline QVariant storedTime(const QDateTime &time)
{
    return time.isValid()
               ? QVariant(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs))
               : QVariant();
}

// Text as every version stored it: empty, never NULL, in the columns that
// refuse NULL.
inline QVariant storedText(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

inline QVariant storedCount(std::optional<qint64> count)
{
    return count ? QVariant(*count) : QVariant(QMetaType(QMetaType::LongLong));
}

// A row's columns as a history of `version` stored them. The first version
// kept no end: its rows have none.
inline QVariantMap storedRow(const ConnectionRecord &r, int version)
{
    QVariantMap row{{QStringLiteral("id"), r.id},
                    {QStringLiteral("started"), storedTime(r.started)},
                    {QStringLiteral("ended"), storedTime(r.ended)},
                    {QStringLiteral("seconds"), r.seconds},
                    {QStringLiteral("money"), r.money},
                    {QStringLiteral("balance"), r.balance},
                    {QStringLiteral("tariff"), storedText(r.tariff)},
                    {QStringLiteral("ended_by"),
                     version == 1 || r.endedBy.isEmpty() ? QVariant() : QVariant(r.endedBy)}};
    if (version >= 2)
        row.insert(QStringLiteral("link"), storedText(r.link));
    if (version >= 3)
        row.insert(QStringLiteral("connection"), storedText(r.connection));
    if (version >= 4) {
        row.insert(QStringLiteral("received"), storedCount(r.received));
        row.insert(QStringLiteral("sent"), storedCount(r.sent));
    }
    if (version >= 5) {
        row.insert(QStringLiteral("operator"), storedText(r.operatorName));
        row.insert(QStringLiteral("roamed"), int(r.roamed));
        row.insert(QStringLiteral("roaming_bytes"), r.roamingBytes);
    }
    return row;
}

inline QVariantMap storedAnswer(const UssdRecord &a)
{
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("answered"), storedTime(a.answered)},
            {QStringLiteral("code"), storedText(a.code)},
            {QStringLiteral("operator"), storedText(a.operatorName)},
            {QStringLiteral("reply"), storedText(a.reply)},
            {QStringLiteral("amount"), storedCount(a.amount)},
            {QStringLiteral("estimate"), a.estimate},
            {QStringLiteral("applied"), int(a.applied)}};
}

inline QVariantMap storedApp(qint64 connection, const AppUsageRecord &a)
{
    return {{QStringLiteral("connection"), connection},
            {QStringLiteral("app_id"), storedText(a.appId)},
            {QStringLiteral("display_name"), storedText(a.displayName)},
            {QStringLiteral("program"), storedText(a.program)},
            {QStringLiteral("received"), a.received},
            {QStringLiteral("sent"), a.sent},
            {QStringLiteral("money"), a.money}};
}

// A row as this program reads it from a history of `version`: what that
// version did not keep is empty, unknown or none.
inline ConnectionRecord asRead(ConnectionRecord r, int version)
{
    if (version < 2) {
        r.link.clear();
        r.endedBy = QStringLiteral("unknown");
    }
    if (version < 3)
        r.connection.clear();
    if (version < 4)
        r.received = r.sent = std::nullopt;
    if (version < 5) {
        r.operatorName.clear();
        r.roamed = false;
        r.roamingBytes = 0;
    }
    if (version < 7)
        r.apps.clear();
    return r;
}

inline bool insert(QSqlQuery &query, const char *table, const QVariantMap &values)
{
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(QLatin1String(table), values.keys().join(u','), marks.join(u','))))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Writes a history of `version` at path, as that version wrote it: its
// tables, the rows and, from the versions that kept them, the answers and the
// programs' rows, and the version in the file's header.
inline bool write(const QString &path, int version, const QList<ConnectionRecord> &rows,
                  const QList<UssdRecord> &answers = {})
{
    if (version < 1 || version > kNewest)
        return false;
    const QString name = QStringLiteral("history-of-version-%1").arg(version);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        QString columns;
        QStringList statements;
        for (int v = 1; v <= version; ++v) {
            columns += QLatin1String(kVersions[v].columns);
            if (kVersions[v].table)
                statements << QLatin1String(kVersions[v].table);
        }
        statements.prepend(QStringLiteral("CREATE TABLE connections (%1)").arg(columns));
        statements << QStringLiteral("PRAGMA user_version = %1").arg(version);
        ok = db.open();
        for (const QString &statement : std::as_const(statements))
            ok = ok && query.exec(statement);
        for (const ConnectionRecord &row : rows) {
            ok = ok && insert(query, "connections", storedRow(row, version));
            for (const AppUsageRecord &app : row.apps)
                ok = ok && (version < 7 || insert(query, "app_usage", storedApp(row.id, app)));
        }
        for (const UssdRecord &answer : answers)
            ok = ok && (version < 6 || insert(query, "ussd_answers", storedAnswer(answer)));
        if (!ok)
            qWarning() << "a history of version" << version << ":" << query.lastError().text();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A pragma's value as another program reads it ("user_version", "journal_mode").
inline QVariant pragma(const QString &path, const char *name)
{
    const QString connection = QStringLiteral("history-pragma");
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)))
            && query.next())
            value = query.value(0);
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return value;
}

} // namespace historyOfVersion
