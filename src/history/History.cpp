#include "history/History.h"

#include "history/AppUsageSums.h"
#include "platform/Clock.h"
#include "values/IsoTime.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcHistory, "kalvine.history")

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
static_assert(std::size(kUpgrades) == History::kSchemaVersion);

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

// SQLite's result codes for a file that is damaged or not a database at all.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;
// A statement the schema does not fit: a missing table or column.
constexpr int kSqliteError = 1;
// A reader met a write it would have to undo first.
constexpr int kSqliteReadOnly = 8;

int sqliteCode(const QSqlError &error)
{
    // The low byte is the primary code, should the driver pass an extended one.
    return error.nativeErrorCode().toInt() & 0xff;
}

bool run(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qCWarning(lcHistory) << "history:" << statement << "failed:" << query.lastError().text();
    return false;
}

QVariant timeValue(const QDateTime &time)
{
    return time.isValid() ? QVariant(IsoTime::text(time, IsoTime::Precision::Milliseconds)) : QVariant();
}

QVariant countValue(std::optional<qint64> count)
{
    return count ? QVariant(*count) : QVariant(QMetaType(QMetaType::LongLong));
}

std::optional<qint64> countFrom(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

QVariant endedByValue(const QString &endedBy)
{
    return endedBy.isEmpty() ? QVariant() : QVariant(endedBy);
}

QDateTime timeFrom(const QVariant &value)
{
    return value.isNull() ? QDateTime()
                          : QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

enum class FileState {
    Ready,      // a history of ours, of this version or an older one, or no file yet
    NotHistory, // damaged, not a database, or another program's database
    Unusable,   // cannot be read or written, or belongs to a newer Kalvine
    Unknown,    // a reader cannot tell before SQLite undoes an interrupted write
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
static_assert(std::size(kColumnsOfVersion) == History::kSchemaVersion + 1);
const char *const kColumns = kColumnsOfVersion[History::kSchemaVersion];
// The programs' rows, from the version that keeps them: a file that says it
// is of that version without them is not one of ours, and every write of a
// connection would fail on it.
constexpr int kAppsSince = 7;
const char kAppColumns[] = "connection, app_id, display_name, program, received, sent, money";

FileState failure(const QSqlError &error)
{
    switch (sqliteCode(error)) {
    case kSqliteCorrupt:
    case kSqliteNotADatabase:
        return FileState::NotHistory;
    case kSqliteReadOnly:
        return FileState::Unknown;
    default:
        return FileState::Unusable;
    }
}

bool isDamage(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

// What the file is, found by reading a few pages whatever its size: the
// header (SQLite refuses a file shorter than the header says), the schema,
// the table's columns and the path to its last row. A damaged page elsewhere
// shows when a call meets it.
FileState inspect(QSqlDatabase &db, int &version)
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
    if (version > History::kSchemaVersion) {
        qCWarning(lcHistory) << "history:" << db.databaseName() << "has schema" << version
                             << "of a newer Kalvine; it is left untouched";
        return FileState::Unusable;
    }
    if (version < 0)
        return FileState::NotHistory;

    if (version == 0) {
        if (!run(query, QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return failure(query.lastError());
        return query.value(0).toLongLong() == 0 ? FileState::Ready : FileState::NotHistory;
    }
    if (!run(query, QStringLiteral("SELECT %1 FROM connections LIMIT 0")
                        .arg(QLatin1String(kColumnsOfVersion[version])))
        || (version >= kAppsSince
            && !run(query, QStringLiteral("SELECT %1 FROM app_usage LIMIT 0")
                               .arg(QLatin1String(kAppColumns)))))
        return sqliteCode(query.lastError()) == kSqliteError ? FileState::NotHistory
                                                             : failure(query.lastError());
    if (!run(query, QStringLiteral("SELECT max(id) FROM connections")) || !query.next())
        return failure(query.lastError());
    return FileState::Ready;
}

// Makes an inspected file ours: the write-ahead log, and the schema brought
// to our version in one transaction.
FileState prepare(QSqlDatabase &db)
{
    int version = 0;
    const FileState seen = inspect(db, version);
    if (seen != FileState::Ready)
        return seen == FileState::Unknown ? FileState::Unusable : seen;

    QSqlQuery query(db);
    if (!run(query, QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return FileState::Unusable;
    query.finish();
    if (!run(query, QStringLiteral("PRAGMA synchronous=NORMAL")))
        return FileState::Unusable;

    if (!run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return FileState::Unusable;
    auto rollBack = [&query](FileState state) {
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
    for (int v = version; v < History::kSchemaVersion; ++v) {
        for (const char *statement : kUpgrades[v]) {
            if (!run(query, QString::fromLatin1(statement)))
                return rollBack(FileState::Unusable);
        }
    }
    const qint64 schemaBefore = schemaCount();
    for (const char *statement : kIndexes) {
        if (!run(query, QString::fromLatin1(statement)))
            return rollBack(FileState::Unusable);
    }
    const qint64 schemaAfter = schemaCount();
    if (schemaBefore < 0 || schemaAfter < 0)
        return rollBack(FileState::Unusable);
    // Also the write that shows whether the file can be written at all (a
    // read-only file takes the lock above, and fails only here). A file
    // already at our version is rolled back, so opening it changes nothing.
    // PRAGMA takes no bound values; the number is our own constant.
    if (!run(query, QStringLiteral("PRAGMA user_version = %1").arg(History::kSchemaVersion)))
        return rollBack(FileState::Unusable);
    if (version == History::kSchemaVersion && schemaAfter == schemaBefore)
        return run(query, QStringLiteral("ROLLBACK")) ? FileState::Ready : FileState::Unusable;
    if (!run(query, QStringLiteral("COMMIT")))
        return rollBack(FileState::Unusable);
    return FileState::Ready;
}

// Opens the connection afresh, as a reader only or as the writer.
bool reopen(QSqlDatabase &db, bool readOnly)
{
    db.close();
    // Another program holding the file locked costs one checkpoint, not a
    // strip that stops ticking while SQLite waits for the lock.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=100");
    if (readOnly)
        options += QLatin1String(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (db.open())
        return true;
    qCWarning(lcHistory) << "history: cannot open" << db.databaseName() << ":"
                         << db.lastError().text();
    return false;
}

// A first look at an existing file through a reader, which never writes: a
// writer closing the file would move its write-ahead log into it, and a file
// that is not ours or is a newer Kalvine's is to be kept as it is.
FileState look(QSqlDatabase &db)
{
    if (!reopen(db, true))
        return FileState::Unusable;
    int version = 0;
    const FileState state = inspect(db, version);
    db.close();
    return state;
}

// The files SQLite keeps beside a database: the log and the journal hold
// writes that belong to it and move with it; the shared index of the log
// holds nothing SQLite cannot rebuild from the log.
const char *const kSideFiles[] = {"-wal", "-journal"};
const char kLogIndex[] = "-shm";

bool nameTaken(const QString &name)
{
    if (QFile::exists(name) || QFile::exists(name + QLatin1String(kLogIndex)))
        return true;
    for (const char *side : kSideFiles)
        if (QFile::exists(name + QLatin1String(side)))
            return true;
    return false;
}

// Keeps a file that is not a usable history under a new name beside it, so
// that nothing the user had is lost and a new history can start.
bool setAside(const QString &path, const QDateTime &now, QString *keptAs = nullptr)
{
    const QString base = path + QLatin1String(".corrupt-")
                         + now.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = base;
    for (int n = 1; nameTaken(aside); ++n)
        aside = base + u'-' + QString::number(n);
    // The side files first: a log left at the old name belongs to the kept
    // file, and SQLite would delete it as a stray of the new one. Empty ones,
    // which our own look at the file may have made, hold nothing to keep.
    for (const char *side : kSideFiles) {
        QFile from(path + QLatin1String(side));
        if (!from.exists())
            continue;
        if (from.size() == 0 ? !from.remove() : !from.rename(aside + QLatin1String(side)))
            return false;
    }
    const QString index = path + QLatin1String(kLogIndex);
    if (QFile::exists(index) && !QFile::remove(index))
        return false;
    if (!QFile::rename(path, aside))
        return false;
    qCWarning(lcHistory) << "history: kept the unusable" << path << "as" << aside;
    if (keptAs)
        *keptAs = aside;
    return true;
}

// Opens the file at the connection's name, setting aside one that is not a
// usable history and starting a new one in its place.
bool openFile(QSqlDatabase &db, const QString &path, const QDateTime &now,
              QString *keptAs = nullptr)
{
    // Twice at most: the file as found, then a new one after setting it aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileState state = QFile::exists(path) ? look(db) : FileState::Ready;
        if (state == FileState::Ready || state == FileState::Unknown) {
            state = reopen(db, false) ? prepare(db) : FileState::Unusable;
            if (state == FileState::Ready)
                return true;
            db.close();
        }
        if (state != FileState::NotHistory || attempt > 0 || !setAside(path, now, keptAs))
            break;
    }
    qCWarning(lcHistory) << "history: none is kept this run in" << path;
    return false;
}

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
// of its own) add up to one.
bool writeApps(QSqlQuery &query, qint64 connection, const QList<AppUsageRecord> &apps)
{
    if (apps.isEmpty())
        return true;
    query.prepare(QStringLiteral("DELETE FROM app_usage WHERE connection = :connection"));
    query.bindValue(QStringLiteral(":connection"), connection);
    if (!query.exec())
        return false;
    query.prepare(QStringLiteral(
        "INSERT INTO app_usage (connection, app_id, display_name, program, received, sent, money)"
        " VALUES (:connection, COALESCE(:app_id, ''), COALESCE(:display_name, ''),"
        " COALESCE(:program, ''), :received, :sent, :money)"
        " ON CONFLICT (connection, app_id, program) DO UPDATE SET"
        " received = received + excluded.received, sent = sent + excluded.sent,"
        " money = money + excluded.money,"
        " display_name = CASE display_name WHEN '' THEN excluded.display_name"
        " ELSE display_name END"));
    for (const AppUsageRecord &app : apps) {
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

// Undoes a write begun; a query of its own, so the failed one keeps its error.
void rollBack(const QSqlDatabase &db)
{
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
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

QAtomicInteger<quint64> s_nextConnection;

} // namespace

History::History(QString path, const Clock &clock)
    : m_path(std::move(path))
    , m_clock(clock)
    , m_connectionName(QStringLiteral("kalvine-history-%1").arg(s_nextConnection.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
}

History::~History()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    forgetFile();
}

bool History::open()
{
    if (m_open)
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid()) {
        qCWarning(lcHistory) << "history: no SQLite driver for Qt; no history is kept";
        return false;
    }
    m_open = openFile(db, m_path, m_clock.localNow(), &m_keptAside);
    if (!m_open)
        return false;
    rememberFile();
    // A history that comes back after a failed start anew gets this run's
    // rows; in a file that has them already the ids are taken and nothing
    // changes.
    for (const ConnectionRecord &row : std::as_const(m_runRows))
        insert(row, true);
    return true;
}

QString History::takeKeptAside()
{
    return std::exchange(m_keptAside, QString());
}

// SQLite locks its files with POSIX record locks, which the system drops
// for the whole process as soon as any descriptor of the file is closed.
// The descriptor that looks at the file's first bytes is therefore opened
// once and closed only when SQLite has let go of that file; another closed
// at every checkpoint would drop the meter's locks, and a reader elsewhere
// could then take the file as its alone and remove the meter's log.
void History::rememberFile() const
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(m_path);
    if (::stat(path.constData(), &info) != 0) {
        forgetFile();
        return;
    }
    const FileId id{quint64(info.st_dev), quint64(info.st_ino)};
    if (m_file && m_file->device == id.device && m_file->inode == id.inode && m_handle >= 0)
        return;
    forgetFile();
    m_file = id;
    m_handle = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

// Only when SQLite holds the file no longer: see rememberFile().
void History::forgetFile() const
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_file.reset();
}

// The file at the path is the one opened, a regular file that still begins
// as a database does. A look at its first bytes, once a checkpoint.
bool History::stillTheFileOpened() const
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(m_path);
    if (!m_file || ::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || quint64(info.st_dev) != m_file->device || quint64(info.st_ino) != m_file->inode)
        return false;
    // Without a descriptor of its own the file is taken on its name alone.
    if (m_handle < 0)
        return true;
    static constexpr char kHeader[] = "SQLite format 3";
    char head[sizeof kHeader] = {};
    return ::pread(m_handle, head, sizeof head, 0) == qint64(sizeof head)
           && std::memcmp(head, kHeader, sizeof kHeader) == 0;
}

bool History::readyToWrite()
{
    if (!m_open)
        return open();
    if (!stillTheFileOpened()) {
        qCWarning(lcHistory) << "history:" << m_path << "was replaced or damaged meanwhile";
        startAnew();
    }
    return m_open;
}

void History::startAnew() const
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Closed first: SQLite then moves its log into the file it had open,
    // whatever now stands at the path.
    db.close();
    const QDateTime now = m_clock.localNow();
    forgetFile();
    const bool cleared = !QFileInfo::exists(m_path) || setAside(m_path, now, &m_keptAside);
    m_open = cleared && openFile(db, m_path, now, &m_keptAside);
    if (!m_open)
        return;
    rememberFile();
    for (const ConnectionRecord &row : std::as_const(m_runRows))
        insert(row, true);
}

bool History::failed(const QSqlQuery &query, const char *what) const
{
    const QSqlError error = query.lastError();
    ++m_failedReads;
    qCWarning(lcHistory) << "history: cannot" << what << ":" << error.text();
    if (!isDamage(error))
        return false;
    qCWarning(lcHistory) << "history:" << m_path << "is damaged";
    startAnew();
    return m_open;
}

template<typename Row>
bool History::readRows(QSqlQuery &query, const char *what, Row row) const
{
    if (!query.exec()) {
        failed(query, what);
        return false;
    }
    while (query.next())
        row(std::as_const(query));
    // A damaged page can show in the middle of the rows.
    if (query.lastError().isValid()) {
        failed(query, what);
        return false;
    }
    return true;
}

bool History::isOpen() const
{
    return m_open;
}

int History::recoverCrashed()
{
    if (!m_open)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral(
        "UPDATE connections SET ended_by = :crash WHERE ended_by IS NULL OR ended_by = ''"));
    query.bindValue(QStringLiteral(":crash"), QStringLiteral("crash"));
    if (!query.exec()) {
        failed(query, "end crashed rows");
        return 0;
    }
    return query.numRowsAffected();
}

qint64 History::begin(const ConnectionRecord &record)
{
    if (!record.started.isValid() || !readyToWrite())
        return 0;
    const qint64 id = insert(record, false);
    if (id > 0) {
        ConnectionRecord row = record;
        row.id = id;
        m_runRows.insert(id, row);
    }
    return id;
}

qint64 History::insert(const ConnectionRecord &record, bool keepId) const
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(db);
    // The row and its programs together, or neither; the lock taken first,
    // so that no other writer's commit can come between our read and write.
    if (!run(query, QStringLiteral("BEGIN IMMEDIATE"))) {
        if (!keepId)
            failed(query, "add a connection");
        return 0;
    }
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
        // A row written again into a new file has no second chance there.
        if (!keepId)
            failed(query, "add a connection");
        return 0;
    }
    return id;
}

bool History::update(const ConnectionRecord &record)
{
    if (record.id <= 0 || !readyToWrite())
        return false;
    // Kept first: a file started anew by this call's failure gets it too.
    const auto known = m_runRows.find(record.id);
    if (known != m_runRows.end()) {
        QList<AppUsageRecord> apps = record.apps.isEmpty() ? known->apps : record.apps;
        *known = record;
        known->apps = std::move(apps);
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(db);
    // The row and its programs together, or neither.
    if (!run(query, QStringLiteral("BEGIN IMMEDIATE")))
        return failed(query, "update a connection") && known != m_runRows.end();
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
        return failed(query, "update a connection") && known != m_runRows.end();
    }
    return true;
}

QList<ConnectionRecord> History::connections() const
{
    return page(nullptr, std::numeric_limits<int>::max());
}

QList<ConnectionRecord> History::page(const ConnectionRecord *after, int count) const
{
    QList<ConnectionRecord> records;
    if (!m_open || count <= 0)
        return records;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    // The start of the range stands alone in the first term, where SQLite
    // finds it in the index; a row value would make it scan from the top.
    const QString range = after ? QStringLiteral(" WHERE julianday(started) <= julianday(:s1)"
                                                  " AND (julianday(started) < julianday(:s2)"
                                                  " OR id < :id)")
                                 : QString();
    query.prepare(QStringLiteral("SELECT %1 FROM connections%2"
                                 " ORDER BY julianday(started) DESC, id DESC LIMIT :count")
                      .arg(QLatin1String(kColumns), range));
    if (after) {
        query.bindValue(QStringLiteral(":s1"), timeValue(after->started));
        query.bindValue(QStringLiteral(":s2"), timeValue(after->started));
        query.bindValue(QStringLiteral(":id"), after->id);
    }
    query.bindValue(QStringLiteral(":count"), count);
    if (!readRows(query, "read connections",
                  [&records](const QSqlQuery &row) { records.append(recordFrom(row)); }))
        return {};
    return records;
}

QList<HistorySums::Sum> History::daySums(QDate first, QDate last) const
{
    QList<HistorySums::Sum> sums;
    if (!m_open || !first.isValid() || !last.isValid() || first > last)
        return sums;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    // Every start of a day D sorts from the text "D" up to, not including,
    // the text of the next day, so the range is a stretch of the index.
    query.prepare(QStringLiteral(
        "SELECT substr(started, 1, 10), sum(seconds), sum(money),"
        " sum(COALESCE(received, 0) + COALESCE(sent, 0)) FROM connections"
        " WHERE started >= :from AND started < :to GROUP BY substr(started, 1, 10)"));
    query.bindValue(QStringLiteral(":from"), first.toString(Qt::ISODate));
    query.bindValue(QStringLiteral(":to"), last.addDays(1).toString(Qt::ISODate));
    if (!readRows(query, "sum the days", [&sums](const QSqlQuery &row) {
            sums.append({QDate::fromString(row.value(0).toString(), Qt::ISODate),
                         row.value(1).toLongLong(), row.value(2).toLongLong(),
                         row.value(3).toLongLong()});
        }))
        return {};
    return sums;
}

QList<AppUsageRecord> History::appUsage(qint64 connectionId) const
{
    if (!m_open || connectionId <= 0)
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT app_id, display_name, program, received, sent, money"
                                 " FROM app_usage WHERE connection = :id"));
    query.bindValue(QStringLiteral(":id"), connectionId);
    ConnectionRecord connection;
    connection.id = connectionId;
    if (!readRows(query, "read a connection's programs", [&connection](const QSqlQuery &row) {
            connection.apps.append(appFrom(row, 0));
        }))
        return {};
    return AppUsageSums::perProgram({connection});
}

QList<AppUsageRecord> History::appUsageBetween(QDate first, QDate last) const
{
    if (!m_open || !first.isValid() || !last.isValid() || first > last)
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    // The days are a stretch of the index on the start, as for daySums();
    // CROSS JOIN keeps the connections the outer loop, whatever SQLite would
    // guess of the tables' sizes, so each one's programs are found by the
    // key that begins with it and no other rows are read.
    query.prepare(QStringLiteral(
        "SELECT c.id, c.started, a.app_id, a.display_name, a.program, a.received, a.sent, a.money"
        " FROM connections AS c CROSS JOIN app_usage AS a"
        " WHERE c.started >= :from AND c.started < :to AND a.connection = c.id"));
    query.bindValue(QStringLiteral(":from"), first.toString(Qt::ISODate));
    query.bindValue(QStringLiteral(":to"), last.addDays(1).toString(Qt::ISODate));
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
    if (!readRows(query, "sum the programs", add))
        return {};
    return AppUsageSums::perProgram(connections);
}

History::Data History::dataBetween(const QDate &from, const QDate &until) const
{
    if (!m_open)
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // Every start of a local day D sorts from the text "D" on, so the days
    // are a stretch of the index on started.
    query.prepare(QStringLiteral("SELECT COALESCE(SUM(COALESCE(received, 0) + COALESCE(sent, 0)), 0),"
                                 " COALESCE(SUM(roaming_bytes), 0)"
                                 " FROM connections WHERE started >= :from AND started < :until"));
    query.bindValue(QStringLiteral(":from"), from.toString(Qt::ISODate));
    query.bindValue(QStringLiteral(":until"), until.toString(Qt::ISODate));
    if (!query.exec() || !query.next()) {
        failed(query, "sum the data");
        return {};
    }
    return {query.value(0).toLongLong(), query.value(1).toLongLong()};
}

qint64 History::addUssd(const UssdRecord &record)
{
    if (!m_open || !record.answered.isValid())
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral(
        "INSERT INTO ussd_answers (answered, code, operator, reply, amount, estimate, applied)"
        " VALUES (:answered, COALESCE(:code, ''), COALESCE(:operator, ''), COALESCE(:reply, ''),"
        " :amount, :estimate, :applied)"));
    query.bindValue(QStringLiteral(":answered"), timeValue(record.answered));
    query.bindValue(QStringLiteral(":code"), record.code);
    query.bindValue(QStringLiteral(":operator"), record.operatorName);
    query.bindValue(QStringLiteral(":reply"), record.reply);
    query.bindValue(QStringLiteral(":amount"), countValue(record.amount));
    query.bindValue(QStringLiteral(":estimate"), record.estimate);
    query.bindValue(QStringLiteral(":applied"), record.applied ? 1 : 0);
    if (!query.exec()) {
        failed(query, "add an answer of the operator");
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

bool History::markUssdApplied(qint64 id)
{
    if (!m_open || id <= 0)
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("UPDATE ussd_answers SET applied = 1 WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        failed(query, "mark an answer applied");
        return false;
    }
    return query.numRowsAffected() == 1;
}

QList<UssdRecord> History::ussdAnswers(int count) const
{
    QList<UssdRecord> records;
    if (!m_open || count <= 0)
        return records;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT id, answered, code, operator, reply, amount, estimate, applied FROM ussd_answers"
        " ORDER BY julianday(answered) DESC, id DESC LIMIT :count"));
    query.bindValue(QStringLiteral(":count"), count);
    if (!query.exec()) {
        failed(query, "read the answers of the operator");
        return records;
    }
    while (query.next()) {
        UssdRecord record;
        record.id = query.value(0).toLongLong();
        record.answered = timeFrom(query.value(1));
        record.code = query.value(2).toString();
        record.operatorName = query.value(3).toString();
        record.reply = query.value(4).toString();
        record.amount = countFrom(query.value(5));
        record.estimate = query.value(6).toLongLong();
        record.applied = query.value(7).toInt() != 0;
        records.append(record);
    }
    return records;
}
