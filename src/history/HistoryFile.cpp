#include "history/HistoryFile.h"

#include "history/HistorySchema.h"
#include "history/HistorySql.h"
#include "platform/Clock.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

using State = HistorySchema::State;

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

// A first look at what stands at the path. Anything but a regular file (a
// folder) is no history; a file is looked at through a reader, which never
// writes: a writer closing the file would move its write-ahead log into it,
// and a file that is not ours or is a newer Kalvine's is to be kept as it is.
State look(QSqlDatabase &db, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return State::Ready;
    if (!info.isFile())
        return State::NotHistory;
    if (!reopen(db, true))
        return State::Unusable;
    const State state = HistorySchema::inspect(db);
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

// Keeps what is not a usable history under a new name beside it, so that
// nothing the user had is lost and a new history can start.
bool setAside(const QString &path, const QDateTime &now, QString &keptAs)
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
    keptAs = aside;
    return true;
}

// Opens the file at the connection's name, setting aside what is not a
// usable history and starting a new one in its place.
bool openFile(QSqlDatabase &db, const QString &path, const QDateTime &now, QString &keptAs)
{
    // Twice at most: what was found, then a new file after setting it aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        State state = look(db, path);
        if (state == State::Ready || state == State::Unknown) {
            state = reopen(db, false) ? HistorySchema::prepare(db) : State::Unusable;
            if (state == State::Ready)
                return true;
            db.close();
        }
        if (state != State::NotHistory || attempt > 0 || !setAside(path, now, keptAs))
            break;
    }
    qCWarning(lcHistory) << "history: none is kept this run in" << path;
    return false;
}

QAtomicInteger<quint64> s_nextConnection;

} // namespace

HistoryFile::HistoryFile(QString path, const Clock &clock)
    : m_path(std::move(path))
    , m_clock(clock)
    , m_connectionName(QStringLiteral("kalvine-history-%1").arg(s_nextConnection.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
}

HistoryFile::~HistoryFile()
{
    database().close();
    QSqlDatabase::removeDatabase(m_connectionName);
    forgetFile();
}

QSqlDatabase HistoryFile::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void HistoryFile::onNewFile(std::function<void()> refill)
{
    m_refills.append(std::move(refill));
}

bool HistoryFile::open()
{
    if (m_open)
        return true;
    QSqlDatabase db = database();
    if (!db.isValid()) {
        qCWarning(lcHistory) << "history: no SQLite driver for Qt; no history is kept";
        return false;
    }
    m_open = openFile(db, m_path, m_clock.localNow(), m_keptAside);
    if (m_open)
        opened();
    return m_open;
}

// A file that comes back after a failed start anew gets this run's rows; in
// a file that has them already the ids are taken and nothing changes.
void HistoryFile::opened()
{
    rememberFile();
    for (const auto &refill : std::as_const(m_refills))
        refill();
}

QString HistoryFile::takeKeptAside()
{
    return std::exchange(m_keptAside, QString());
}

bool HistoryFile::takeGoneWhileRunning()
{
    return std::exchange(m_goneWhileRunning, false);
}

// SQLite locks its files with POSIX record locks, which the system drops
// for the whole process as soon as any descriptor of the file is closed.
// The descriptor that looks at the file's first bytes is therefore opened
// once and closed only when SQLite has let go of that file; another closed
// at every checkpoint would drop the meter's locks, and a reader elsewhere
// could then take the file as its alone and remove the meter's log.
void HistoryFile::rememberFile()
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
void HistoryFile::forgetFile()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_file.reset();
}

// The file at the path is the one opened, a regular file that still begins
// as a database does. A look at its first bytes, once a checkpoint.
bool HistoryFile::stillTheFileOpened() const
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

bool HistoryFile::readyToWrite()
{
    if (!m_open)
        return open();
    if (!stillTheFileOpened()) {
        qCWarning(lcHistory) << "history:" << m_path << "was replaced or damaged meanwhile";
        startAnew();
    }
    return m_open;
}

void HistoryFile::startAnew()
{
    QSqlDatabase db = database();
    // Closed first: SQLite then moves its log into the file it had open,
    // whatever now stands at the path.
    db.close();
    const QDateTime now = m_clock.localNow();
    forgetFile();
    const bool gone = !QFileInfo::exists(m_path);
    const bool cleared = gone || setAside(m_path, now, m_keptAside);
    m_open = cleared && openFile(db, m_path, now, m_keptAside);
    if (!m_open)
        return;
    m_goneWhileRunning = m_goneWhileRunning || gone;
    opened();
}

bool HistoryFile::failed(const QSqlQuery &query, const char *what)
{
    const QSqlError error = query.lastError();
    ++m_failures;
    qCWarning(lcHistory) << "history: cannot" << what << ":" << error.text();
    if (!HistorySql::isDamage(error))
        return false;
    qCWarning(lcHistory) << "history:" << m_path << "is damaged";
    startAnew();
    return m_open;
}
