#include "history/HistorySchema.h"

#include "history/HistorySql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <iterator>

namespace HistorySchema {

namespace {

using HistorySql::run;

// The first schema. A new file starts from it and goes through the same
// upgrade steps as a file an older Kalvine left, so every run of the program
// exercises the path old files take.
const char kCreateVersion1[] = "CREATE TABLE connections ("
                               " id INTEGER PRIMARY KEY,"
                               " started TEXT NOT NULL,"
                               " ended TEXT,"
                               " seconds INTEGER NOT NULL DEFAULT 0,"
                               " money INTEGER NOT NULL DEFAULT 0,"
                               " balance INTEGER NOT NULL DEFAULT 0,"
                               " tariff TEXT NOT NULL DEFAULT '',"
                               " ended_by TEXT)";

// The statements that bring a file of version N to version N + 1, row N.
// Version 1 kept no end for any connection: its rows are marked "unknown",
// so that recoverCrashed() does not take them for connections that died.
const QList<const char *> kUpgrades[] = {
    {kCreateVersion1},
    {"ALTER TABLE connections ADD COLUMN link TEXT NOT NULL DEFAULT ''",
     "UPDATE connections SET ended_by = 'unknown' WHERE ended_by IS NULL OR ended_by = ''"},
    {"ALTER TABLE connections ADD COLUMN connection TEXT NOT NULL DEFAULT ''"},
    {"ALTER TABLE connections ADD COLUMN received INTEGER",
     "ALTER TABLE connections ADD COLUMN sent INTEGER"},
    {"ALTER TABLE connections ADD COLUMN operator TEXT NOT NULL DEFAULT ''",
     "ALTER TABLE connections ADD COLUMN roamed INTEGER NOT NULL DEFAULT 0",
     "ALTER TABLE connections ADD COLUMN roaming_bytes INTEGER NOT NULL DEFAULT 0"},
    {"CREATE TABLE ussd_answers ("
     " id INTEGER PRIMARY KEY,"
     " answered TEXT NOT NULL,"
     " code TEXT NOT NULL DEFAULT '',"
     " operator TEXT NOT NULL DEFAULT '',"
     " reply TEXT NOT NULL DEFAULT '',"
     " amount INTEGER,"
     " estimate INTEGER NOT NULL DEFAULT 0,"
     " applied INTEGER NOT NULL DEFAULT 0)"},
    // Keyed by the connection first, the table is its own index for both
    // reads: a connection's rows, and those of the connections of a range.
    {"CREATE TABLE app_usage ("
     " connection INTEGER NOT NULL REFERENCES connections (id),"
     " app_id TEXT NOT NULL,"
     " display_name TEXT NOT NULL DEFAULT '',"
     " program TEXT NOT NULL DEFAULT '',"
     " received INTEGER NOT NULL,"
     " sent INTEGER NOT NULL,"
     " money INTEGER NOT NULL,"
     " PRIMARY KEY (connection, app_id, program)) WITHOUT ROWID"},
};
static_assert(std::size(kUpgrades) == kVersion);

// The indexes the reads need, made for a file of any version that lacks
// them: the list's order (julianday() reads the offset, so an autumn night's
// repeated hour sorts by the instant), the sums of a range of local dates
// (the start's text begins with its date and covers the summed columns), and
// the rows a meter left counting, which a partial index keeps to the few
// that have no end.
const char *const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS connections_by_instant ON connections (julianday(started), id)",
    "CREATE INDEX IF NOT EXISTS connections_by_start"
    " ON connections (started, seconds, money, received, sent)",
    "CREATE INDEX IF NOT EXISTS connections_counted ON connections (id)"
    " WHERE ended_by IS NULL OR ended_by = ''",
};

// The columns of the table at each version, row N for version N; a file of
// version 0 is one that holds no table at all yet.
const char *const kColumnsOfVersion[] = {
    nullptr,
    "id, started, ended, seconds, money, balance, tariff, ended_by",
    "id, started, ended, seconds, money, balance, tariff, link, ended_by",
    "id, started, ended, seconds, money, balance, tariff, link, ended_by, connection",
    "id, started, ended, seconds, money, balance, tariff, link, ended_by, connection, received,"
    " sent",
    "id, started, ended, seconds, money, balance, tariff, link, ended_by, connection, received,"
    " sent, operator, roamed, roaming_bytes",
    "id, started, ended, seconds, money, balance, tariff, link, ended_by, connection, received,"
    " sent, operator, roamed, roaming_bytes",
    "id, started, ended, seconds, money, balance, tariff, link, ended_by, connection, received,"
    " sent, operator, roamed, roaming_bytes",
};
static_assert(std::size(kColumnsOfVersion) == kVersion + 1);
// The programs' rows, from the version that keeps them: a file that says it
// is of that version without them is not one of ours, and every write of a
// connection would fail on it.
constexpr int kAppsSince = 7;
const char kAppColumns[] = "connection, app_id, display_name, program, received, sent, money";

// A statement the schema does not fit: a missing table or column.
constexpr int kSqliteError = 1;
// A reader met a write it would have to undo first.
constexpr int kSqliteReadOnly = 8;

State failure(const QSqlError &error)
{
    if (HistorySql::isDamage(error))
        return State::NotHistory;
    return HistorySql::code(error) == kSqliteReadOnly ? State::Unknown : State::Unusable;
}

State inspect(QSqlDatabase &db, int &version)
{
    QSqlQuery query(db);
    if (!run(query, QStringLiteral("PRAGMA user_version")) || !query.next())
        return failure(query.lastError());
    version = query.value(0).toInt();
    query.finish();
    // A newer Kalvine wrote this file: its rows may hold columns and values
    // this program does not know, which our writes could contradict, and
    // setting the file aside would hide the history from the program that
    // made it. So it is left exactly as it is and no history is kept this run.
    if (version > kVersion) {
        qCWarning(lcHistory) << "history:" << db.databaseName() << "has schema" << version
                             << "of a newer Kalvine; it is left untouched";
        return State::Unusable;
    }
    if (version < 0)
        return State::NotHistory;

    if (version == 0) {
        if (!run(query, QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return failure(query.lastError());
        return query.value(0).toLongLong() == 0 ? State::Ready : State::NotHistory;
    }
    if (!run(query, QStringLiteral("SELECT %1 FROM connections LIMIT 0")
                        .arg(QLatin1String(kColumnsOfVersion[version])))
        || (version >= kAppsSince
            && !run(query, QStringLiteral("SELECT %1 FROM app_usage LIMIT 0")
                               .arg(QLatin1String(kAppColumns)))))
        return HistorySql::code(query.lastError()) == kSqliteError ? State::NotHistory
                                                                  : failure(query.lastError());
    if (!run(query, QStringLiteral("SELECT max(id) FROM connections")) || !query.next())
        return failure(query.lastError());
    return State::Ready;
}

} // namespace

const char *const kColumns = kColumnsOfVersion[kVersion];
const char kBytes[] = "COALESCE(received, 0) + COALESCE(sent, 0)";

State inspect(QSqlDatabase &db)
{
    int version = 0;
    return inspect(db, version);
}

State prepare(QSqlDatabase &db)
{
    int version = 0;
    const State seen = inspect(db, version);
    if (seen != State::Ready)
        return seen == State::Unknown ? State::Unusable : seen;

    QSqlQuery query(db);
    if (!run(query, QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return State::Unusable;
    query.finish();
    if (!run(query, QStringLiteral("PRAGMA synchronous=NORMAL")))
        return State::Unusable;

    if (!run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return State::Unusable;
    auto rollBack = [&query](State state) {
        query.exec(QStringLiteral("ROLLBACK"));
        return state;
    };
    // SQLite counts every change of the schema here: equal before and after
    // the indexes, they were all there.
    auto schemaCount = [&query]() -> qint64 {
        if (!run(query, QStringLiteral("PRAGMA schema_version")) || !query.next())
            return -1;
        const qint64 count = query.value(0).toLongLong();
        query.finish();
        return count;
    };
    for (int v = version; v < kVersion; ++v) {
        for (const char *statement : kUpgrades[v]) {
            if (!run(query, QString::fromLatin1(statement)))
                return rollBack(State::Unusable);
        }
    }
    const qint64 schemaBefore = schemaCount();
    for (const char *statement : kIndexes) {
        if (!run(query, QString::fromLatin1(statement)))
            return rollBack(State::Unusable);
    }
    const qint64 schemaAfter = schemaCount();
    if (schemaBefore < 0 || schemaAfter < 0)
        return rollBack(State::Unusable);
    // Also the write that shows whether the file can be written at all (a
    // read-only file takes the lock above, and fails only here). A file
    // already at our version is rolled back, so opening it changes nothing.
    // PRAGMA takes no bound values; the number is our own constant.
    if (!run(query, QStringLiteral("PRAGMA user_version = %1").arg(kVersion)))
        return rollBack(State::Unusable);
    if (version == kVersion && schemaAfter == schemaBefore)
        return run(query, QStringLiteral("ROLLBACK")) ? State::Ready : State::Unusable;
    if (!run(query, QStringLiteral("COMMIT")))
        return rollBack(State::Unusable);
    return State::Ready;
}

} // namespace HistorySchema
