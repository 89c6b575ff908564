// The connection history file: rows written at the start, the checkpoints and
// the end of a connection and read back exactly; a meter killed while
// counting; folders and files it cannot use; damaged files kept aside; a
// first-version file interrupted mid-write, and a newer one left alone
// (TestHistoryVersions brings every older schema up to date).
#include "HistoryOfVersion.h"
#include "../support/FileAccessGuard.h"
#include "../support/TestFiles.h"
#include "history/History.h"
#include "../support/FakeClock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {

// The time the histories take their names of kept files from.
const FakeClock &testClock()
{
    static const FakeClock fixed;
    return fixed;
}

const QString kFileName = QStringLiteral("kalvine-history.sqlite");
// Set in the environment of a copy of this program that writes and dies:
// what it writes, and the file.
const char kChildTask[] = "KALVINE_TEST_HISTORY_CHILD";
const char kChildPath[] = "KALVINE_TEST_HISTORY_PATH";

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// The same instant as the strip's clock gives it: local time, offset by TZ.
QDateTime localAt(const char *iso)
{
    return at(iso).toLocalTime();
}

ConnectionRecord record(const QDateTime &started, const QString &tariff)
{
    ConnectionRecord r;
    r.started = started;
    r.ended = started;
    r.balance = 10000;
    r.tariff = tariff;
    r.link = QStringLiteral("ppp0");
    return r;
}

// Runs statements on a file through a connection of its own, as another
// program would; the first column of the last statement's first row.
QVariant sql(const QString &path, const QStringList &statements, bool readOnly = true)
{
    static int serial = 0;
    const QString name = QStringLiteral("test-probe-%1").arg(++serial);
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            for (const QString &statement : statements) {
                if (!query.exec(statement)) {
                    qWarning() << statement << query.lastError().text();
                    value = QVariant();
                    break;
                }
                value = query.next() ? query.value(0) : QVariant();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// SQLite's own files beside a database, which any reader may leave.
bool isSideFile(const QString &name)
{
    return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"));
}

// The file is as it was, and nothing beside it but SQLite's side files of a
// reader, with no write logged in them.
void verifyUntouched(const QString &file, const QByteArray &bytes, const QStringList &before)
{
    const QString folder = QFileInfo(file).path();
    QStringList now = filesIn(folder);
    now.removeIf(isSideFile);
    QStringList then = before;
    then.removeIf(isSideFile);
    QCOMPARE(now, then);
    if (!bytes.isEmpty())
        QCOMPARE(readBytes(file), bytes);
    const QString log = file + QLatin1String("-wal");
    if (QFile::exists(log) && !before.contains(QFileInfo(log).fileName()))
        QCOMPARE(QFileInfo(log).size(), 0);
}

QStringList setAsideIn(const QString &folder)
{
    return filesIn(folder).filter(QStringLiteral(".corrupt-"));
}

// A database's bytes, made by `make` in a folder of its own.
template<typename Make>
QByteArray databaseBytes(Make make)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kFileName);
    make(path);
    return readBytes(path);
}

void compareRecords(const ConnectionRecord &actual, const ConnectionRecord &expected)
{
    QCOMPARE(actual.id, expected.id);
    QCOMPARE(actual.started, expected.started);
    QCOMPARE(actual.started.offsetFromUtc(), expected.started.offsetFromUtc());
    QCOMPARE(actual.ended.isValid(), expected.ended.isValid());
    QCOMPARE(actual.ended, expected.ended);
    QCOMPARE(actual.ended.offsetFromUtc(), expected.ended.offsetFromUtc());
    QCOMPARE(actual.seconds, expected.seconds);
    QCOMPARE(actual.money, expected.money);
    QCOMPARE(actual.balance, expected.balance);
    QCOMPARE(actual.tariff, expected.tariff);
    QCOMPARE(actual.link, expected.link);
    QCOMPARE(actual.endedBy, expected.endedBy);
    QCOMPARE(actual.connection, expected.connection);
    QCOMPARE(actual.received, expected.received);
    QCOMPARE(actual.sent, expected.sent);
    QCOMPARE(actual.operatorName, expected.operatorName);
    QCOMPARE(actual.roamed, expected.roamed);
    QCOMPARE(actual.roamingBytes, expected.roamingBytes);
}

// Stops the test function at the first field that differs.
#define COMPARE_RECORDS(actual, expected)                                                          \
    do {                                                                                           \
        compareRecords(actual, expected);                                                          \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// Every call of a history that could not be opened does nothing and says so.
void verifyInert(History &history)
{
    QVERIFY(!history.isOpen());
    QVERIFY(!history.open());
    ConnectionRecord r = record(localAt("2024-01-15T20:00:00"), kNight);
    QCOMPARE(history.begin(r), 0);
    r.id = 1;
    r.endedBy = QStringLiteral("disconnect");
    QVERIFY(!history.update(r));
    QCOMPARE(history.recoverCrashed(), 0);
    QVERIFY(history.connections().isEmpty());
}

// The row of a first-version history below, as this version reads it.
ConnectionRecord version1Row()
{
    ConnectionRecord r = record(localAt("2023-11-05T22:15:00"), kNight);
    r.id = 7;
    r.ended = localAt("2023-11-05T23:00:30");
    r.seconds = 2730;
    r.money = 1266;
    r.balance = 4321;
    r.link.clear();
    r.endedBy = QStringLiteral("unknown");
    return r;
}

// A first-version history with one row, as the first version wrote it: no
// link, and no end.
bool makeVersion1(const QString &path)
{
    return historyOfVersion::write(path, 1, {version1Row()});
}

// A first-version meter dies in the middle of a long write to its file: with
// a cache of two pages, uncommitted pages reach the file itself, and the
// rollback journal holds what they replaced.
int interruptVersion1Write(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dying"));
    db.setDatabaseName(path);
    QSqlQuery query(db);
    if (!db.open() || !query.exec(QStringLiteral("PRAGMA cache_size = 2"))
        || !query.exec(QStringLiteral("BEGIN"))
        || !query.prepare(QStringLiteral("INSERT INTO connections (started, tariff) VALUES (?, ?)")))
        return 1;
    for (int i = 0; i < 500; ++i) {
        query.addBindValue(QStringLiteral("2023-11-06T00:00:00.000+01:00"));
        query.addBindValue(QString(200, u'x'));
        if (!query.exec())
            return 1;
    }
    kill(getpid(), SIGKILL);
    return 2;
}

// What the copy of this program that dies writes, and what it leaves.
struct CrashRows
{
    ConnectionRecord finished;
    ConnectionRecord counted;   // as begin() wrote it
    ConnectionRecord checkpoint; // its last checkpoint
};

CrashRows crashRows()
{
    CrashRows rows;
    rows.finished = record(localAt("2024-02-01T19:00:00"), kNight);
    rows.finished.id = 1;
    rows.finished.ended = localAt("2024-02-01T19:45:00");
    rows.finished.seconds = 2700;
    rows.finished.money = 1253;
    rows.finished.balance = 8747;
    rows.finished.endedBy = QStringLiteral("disconnect");
    rows.counted = record(localAt("2024-02-01T21:00:00"), kNight);
    rows.counted.id = 2;
    rows.counted.balance = 8747;
    rows.checkpoint = rows.counted;
    rows.checkpoint.ended = localAt("2024-02-01T21:10:00");
    rows.checkpoint.seconds = 600;
    rows.checkpoint.money = 278;
    rows.checkpoint.balance = 8469;
    return rows;
}

// The dying copy: a finished connection, then one that reaches a checkpoint
// before the process is killed with the database open.
int writeRowsAndDie(const QString &path)
{
    const CrashRows rows = crashRows();
    History history(path, testClock());
    ConnectionRecord finishedStart = rows.finished;
    finishedStart.ended = rows.finished.started;
    finishedStart.seconds = finishedStart.money = 0;
    finishedStart.balance = 10000;
    finishedStart.endedBy.clear();
    if (!history.open() || history.begin(finishedStart) != rows.finished.id
        || !history.update(rows.finished) || history.begin(rows.counted) != rows.counted.id
        || !history.update(rows.checkpoint))
        return 1;
    kill(getpid(), SIGKILL);
    return 2;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void newFileIsWalAtOurVersion();
    void crashLeavesLastCheckpoint();
    void readerElsewhereLeavesTheLogAlone();
    void unusablePlaces_data();
    void unusablePlaces();
    void unusableFileSetAside_data();
    void unusableFileSetAside();
    void folderAtStartSetAside_data();
    void folderAtStartSetAside();
    void harmWhileRunningIsTold_data();
    void harmWhileRunningIsTold();
    void setAsideNeverOverwrites();
    void setAsideTakesTheLogAlong();
    void interruptedVersion1WriteIsUndone();
    void newerVersionIsNotWritten();
    void currentVersionIsNotWritten();
    void textThatLooksLikeSql_data();
    void textThatLooksLikeSql();
    void newestFirst_data();
    void newestFirst();
    void damageMetLaterSetsTheFileAside();
    void olderFileGetsItsIndexes();
    void refusedWrites();
    void lockedFileDoesNotBlock();
    void operatorsAnswersAreKept();

private:
    QString path() const { return m_dir->filePath(kFileName); }
    // Runs a copy of this program that writes to path() and is killed.
    void runDyingChild(const char *task);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_history;     // a history of 300 connections
    QByteArray m_otherProgram; // a database of some other program
    QByteArray m_version1Foreign; // version 1 in its header, but not our table
    QByteArray m_version7NoApps; // version 7 in its header, without the programs' table
};

void TestHistory::initTestCase()
{
    // The zone the offsets below are read in; main() sets it.
    QCOMPARE(localAt("2024-01-15T12:00:00Z").offsetFromUtc(), 3600);
    QCOMPARE(localAt("2024-07-15T12:00:00Z").offsetFromUtc(), 7200);

    m_history = databaseBytes([](const QString &file) {
        History history(file, testClock());
        QVERIFY(history.open());
        for (int i = 0; i < 300; ++i) {
            ConnectionRecord r = record(localAt("2024-01-01T00:00:00").addSecs(i * 3600), kNight);
            r.tariff += QString(40, u'x');
            QVERIFY(history.begin(r) > 0);
        }
    });
    QVERIFY(m_history.size() > 4 * 4096);
    m_otherProgram = databaseBytes([](const QString &file) {
        sql(file, {QStringLiteral("CREATE TABLE notes (text TEXT)"),
                   QStringLiteral("INSERT INTO notes VALUES ('hello')")},
            false);
    });
    QVERIFY(m_otherProgram.startsWith("SQLite format 3"));
    m_version1Foreign = databaseBytes([](const QString &file) {
        sql(file, {QStringLiteral("CREATE TABLE connections (day TEXT)"),
                   QStringLiteral("PRAGMA user_version = 1")},
            false);
    });
    QVERIFY(m_version1Foreign.startsWith("SQLite format 3"));
    m_version7NoApps = databaseBytes([](const QString &file) {
        QVERIFY(historyOfVersion::write(file, 6, {version1Row()}));
        sql(file, {QStringLiteral("PRAGMA user_version = 7")}, false);
    });
    QVERIFY(m_version7NoApps.startsWith("SQLite format 3"));
}

void TestHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHistory::runDyingChild(const char *task)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildTask), QString::fromLatin1(task));
    env.insert(QString::fromLatin1(kChildPath), path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, "the child failed before it was killed");
}

void TestHistory::roundTrip_data()
{
    QTest::addColumn<QDateTime>("started");
    QTest::addColumn<QDateTime>("ended");
    QTest::addColumn<QString>("startedText");
    QTest::addColumn<QString>("endedText");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("endedBy");

    QTest::newRow("winter evening, local time")
        << localAt("2024-01-15T20:00:00") << localAt("2024-01-15T21:30:15.250")
        << "2024-01-15T20:00:00.000+01:00" << "2024-01-15T21:30:15.250+01:00" << qint64(7530)
        << "ppp0" << "disconnect";
    QTest::newRow("the autumn hour that repeats")
        << localAt("2024-10-27T00:30:00Z") << localAt("2024-10-27T01:10:00Z")
        << "2024-10-27T02:30:00.000+02:00" << "2024-10-27T02:10:00.000+01:00" << qint64(-30)
        << "ppp1" << "exit";
    QTest::newRow("the spring hour that is skipped")
        << localAt("2024-03-31T01:50:00") << localAt("2024-03-31T03:10:00")
        << "2024-03-31T01:50:00.000+01:00" << "2024-03-31T03:10:00.000+02:00" << qint64(0)
        << "" << "disconnect";
    QTest::newRow("west of UTC, offset with minutes")
        << at("2024-07-01T23:59:59.999-03:30") << at("2024-07-02T00:20:00.000-03:30")
        << "2024-07-01T23:59:59.999-03:30" << "2024-07-02T00:20:00.000-03:30" << qint64(123456)
        << "wwan0" << "exit";
    QTest::newRow("UTC")
        << at("2024-12-31T23:00:00Z") << at("2025-01-01T01:00:00Z")
        << "2024-12-31T23:00:00.000+00:00" << "2025-01-01T01:00:00.000+00:00" << qint64(1)
        << "ppp0" << "crash";
}

void TestHistory::roundTrip()
{
    QFETCH(QDateTime, started);
    QFETCH(QDateTime, ended);
    QFETCH(QString, startedText);
    QFETCH(QString, endedText);
    QFETCH(qint64, balance);
    QFETCH(QString, link);
    QFETCH(QString, endedBy);

    const qint64 seconds = started.secsTo(ended);
    const qint64 money = 5000;
    ConnectionRecord r = record(started, kNight);
    r.link = link;
    r.balance = balance + money;

    ConnectionRecord expected = r;
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        QVERIFY(history.isOpen());
        expected.id = r.id = history.begin(r);
        QCOMPARE(r.id, 1);
        COMPARE_RECORDS(history.connections().value(0), expected);

        // Two checkpoints, a third and two thirds of the way, then the end.
        for (int third = 1; third <= 3; ++third) {
            r.ended = started.addMSecs(started.msecsTo(ended) * third / 3);
            r.seconds = seconds * third / 3;
            r.money = money * third / 3;
            r.balance = balance + money - r.money;
            if (third == 3)
                r.endedBy = endedBy;
            QVERIFY(history.update(r));
            expected = r;
            const QList<ConnectionRecord> rows = history.connections();
            QCOMPARE(rows.size(), 1);
            COMPARE_RECORDS(rows.first(), expected);
        }
    }
    QCOMPARE(expected.balance, balance);

    // A later run reads the same, and the file holds the offsets as text.
    History again(path(), testClock());
    QVERIFY(again.open());
    QCOMPARE(again.recoverCrashed(), 0);
    COMPARE_RECORDS(again.connections().value(0), expected);
    QCOMPARE(sql(path(), {QStringLiteral("SELECT started FROM connections")}).toString(),
             startedText);
    QCOMPARE(sql(path(), {QStringLiteral("SELECT ended FROM connections")}).toString(), endedText);
}

void TestHistory::newFileIsWalAtOurVersion()
{
    History history(path(), testClock());
    QVERIFY(history.open());
    QCOMPARE(sql(path(), {QStringLiteral("PRAGMA journal_mode")}).toString(), QStringLiteral("wal"));
    QCOMPARE(sql(path(), {QStringLiteral("PRAGMA user_version")}).toInt(), History::kSchemaVersion);
    QCOMPARE(History::kSchemaVersion, 7);
    QCOMPARE(sql(path(), {QStringLiteral("PRAGMA quick_check")}).toString(), QStringLiteral("ok"));
    // The columns other programs may read, by name.
    QVERIFY(sql(path(), {QStringLiteral("SELECT count(id) + count(started) + count(ended)"
                                        " + count(seconds) + count(money) + count(balance)"
                                        " + count(tariff) + count(link) + count(ended_by)"
                                        " + count(connection) + count(received) + count(sent)"
                                        " FROM connections")})
                .isValid());
}

// SQLite's locks belong to the process: a descriptor of the file that the
// history closed itself would drop them all, and a reader in another program
// would then take the file as its alone, checkpoint it and remove the log
// the meter still writes, losing every write after.
void TestHistory::readerElsewhereLeavesTheLogAlone()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is missing: it plays the other program");
    const auto secondsElsewhere = [&] {
        QProcess reader;
        reader.start(python, {QStringLiteral("-c"),
                              QStringLiteral("import sqlite3, sys\n"
                                             "c = sqlite3.connect(sys.argv[1])\n"
                                             "print(c.execute('SELECT seconds FROM connections')"
                                             ".fetchone()[0])\n"
                                             "c.close()"),
                              path()});
        reader.waitForFinished();
        return reader.readAllStandardOutput().trimmed();
    };
    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord row = record(localAt("2024-03-01T10:00:00"), QStringLiteral("t"));
    row.id = history.begin(row);
    QVERIFY(row.id != 0);
    // A checkpoint looks at the file before it writes.
    row.seconds = 60;
    QVERIFY(history.update(row));
    QCOMPARE(secondsElsewhere(), QByteArray("60"));
    QVERIFY(QFile::exists(path() + QLatin1String("-wal")));
    row.seconds = 120;
    QVERIFY(history.update(row));
    QCOMPARE(secondsElsewhere(), QByteArray("120"));
}

void TestHistory::crashLeavesLastCheckpoint()
{
    // A copy of this program writes the rows and is killed with the file open.
    runDyingChild("checkpoint");
    if (QTest::currentTestFailed())
        return;
    // Its last writes are still in the write-ahead log, never checkpointed.
    QVERIFY(QFile::exists(path() + QLatin1String("-wal")));

    const CrashRows rows = crashRows();
    History history(path(), testClock());
    QVERIFY(history.open());
    QList<ConnectionRecord> found = history.connections();
    QCOMPARE(found.size(), 2);
    COMPARE_RECORDS(found.at(0), rows.checkpoint);
    COMPARE_RECORDS(found.at(1), rows.finished);

    QCOMPARE(history.recoverCrashed(), 1);
    ConnectionRecord crashed = rows.checkpoint;
    crashed.endedBy = QStringLiteral("crash");
    found = history.connections();
    QCOMPARE(found.size(), 2);
    COMPARE_RECORDS(found.at(0), crashed);
    COMPARE_RECORDS(found.at(1), rows.finished);
    QCOMPARE(history.recoverCrashed(), 0);
}

void TestHistory::unusablePlaces_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("fileBytes"); // the history already there, if any
    QTest::addColumn<int>("folderMode");       // the folder's permissions, 0 to leave them
    QTest::addColumn<int>("fileMode");

    const int readOnly = int(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QTest::newRow("read-only folder") << "folder" << QByteArray() << readOnly << 0;
    QTest::newRow("read-only folder holding a history") << "folder" << m_history << readOnly << 0;
    QTest::newRow("below a regular file") << "file.txt" << QByteArray() << 0 << 0;
    QTest::newRow("missing folder") << "none" << QByteArray() << 0 << 0;
    QTest::newRow("unreadable history")
        << "folder" << m_history << 0 << int(QFileDevice::WriteOwner);
    QTest::newRow("read-only history")
        << "folder" << m_history << 0 << int(QFileDevice::ReadOwner);
}

void TestHistory::unusablePlaces()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, fileBytes);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);

    const QString folder = m_dir->filePath(where);
    if (where == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(folder));
    if (where == QLatin1String("file.txt"))
        QVERIFY(writeBytes(folder, "not a folder\n"));
    const QString file = folder + u'/' + kFileName;
    if (!fileBytes.isEmpty())
        QVERIFY(writeBytes(file, fileBytes));
    if (fileMode)
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(fileMode)));
    if (folderMode)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(folderMode)));
    const QStringList before = filesIn(folder);
    {
        FileAccessGuard asUser;
        QVERIFY2(asUser.active(), "cannot lower file permissions for the test");
        History history(file, testClock());
        QVERIFY(!history.open());
        verifyInert(history);
    }
    if (folderMode)
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner));
    if (fileMode)
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    verifyUntouched(file, fileBytes, before);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("none"))));
}

void TestHistory::unusableFileSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("setAside");

    QRandomGenerator random(20240331);
    QByteArray noise(16384, '\0');
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise << true;
    QTest::newRow("a settings file") << kDefaultFile << true;
    QTest::newRow("history cut in half") << m_history.left(m_history.size() / 2) << true;
    QTest::newRow("history cut inside its first page") << m_history.left(2000) << true;
    QTest::newRow("history cut inside its header") << m_history.left(50) << true;
    QTest::newRow("another program's database") << m_otherProgram << true;
    QTest::newRow("version 1 without our table") << m_version1Foreign << true;
    QTest::newRow("version 7 without the programs' table") << m_version7NoApps << true;
    // SQLite takes an empty file for an empty database: nothing to keep.
    QTest::newRow("empty file") << QByteArray() << false;
}

void TestHistory::unusableFileSetAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, setAside);

    QVERIFY(writeBytes(path(), bytes));
    History history(path(), testClock());
    QVERIFY(history.open());

    const QStringList aside = setAsideIn(m_dir->path());
    if (!setAside) {
        QCOMPARE(aside, QStringList());
    } else {
        QCOMPARE(aside.size(), 1);
        const QRegularExpression name(QStringLiteral("^kalvine-history\\.sqlite\\.corrupt-(\\d{8}-\\d{6})$"));
        const QRegularExpressionMatch match = name.match(aside.first());
        QVERIFY2(match.hasMatch(), qPrintable(aside.first()));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
        QCOMPARE(stamp, testClock().localNow());
        QCOMPARE(readBytes(m_dir->filePath(aside.first())), bytes);
    }

    // The new history works and holds nothing of the old file.
    QVERIFY(history.connections().isEmpty());
    ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
    r.id = history.begin(r);
    QCOMPARE(r.id, 1);
    r.seconds = 60;
    r.endedBy = QStringLiteral("disconnect");
    QVERIFY(history.update(r));
    COMPARE_RECORDS(history.connections().value(0), r);
    QCOMPARE(sql(path(), {QStringLiteral("PRAGMA user_version")}).toInt(), History::kSchemaVersion);
}

void TestHistory::folderAtStartSetAside_data()
{
    QTest::addColumn<QStringList>("inside"); // files the folder holds
    QTest::newRow("an empty folder") << QStringList();
    QTest::newRow("a folder holding files") << QStringList{QStringLiteral("notes.txt")};
}

// A folder at the history's path when the meter starts is kept aside as one
// that appears while it runs is, named the same way and told the same way,
// and the run's rows go to a new file.
void TestHistory::folderAtStartSetAside()
{
    QFETCH(QStringList, inside);
    QVERIFY(QDir().mkpath(path()));
    for (const QString &name : inside)
        QVERIFY(writeBytes(path() + u'/' + name, name.toUtf8()));

    History history(path(), testClock());
    QVERIFY(history.open());
    const QString kept = history.takeKeptAside();
    QCOMPARE(kept, path() + QLatin1String(".corrupt-")
                       + testClock().localNow().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QCOMPARE(history.takeKeptAside(), QString());
    QVERIFY(QFileInfo(kept).isDir());
    for (const QString &name : inside)
        QCOMPARE(readBytes(kept + u'/' + name), name.toUtf8());
    QVERIFY(!history.takeGoneWhileRunning());

    ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
    r.id = history.begin(r);
    QCOMPARE(r.id, 1);
    QVERIFY(QFileInfo(path()).isFile());
    COMPARE_RECORDS(history.connections().value(0), r);
}

void TestHistory::harmWhileRunningIsTold_data()
{
    QTest::addColumn<QString>("harm");
    QTest::addColumn<bool>("gone"); // else kept aside
    QTest::newRow("removed") << "removed" << true;
    QTest::newRow("overwritten") << "overwritten" << false;
    QTest::newRow("a folder in its place") << "folder" << false;
}

// What happens to the file while the meter runs is told once: a file kept
// aside by its name, a removed one as gone. Either way the new file holds
// every connection and every answer of the operator this run wrote.
void TestHistory::harmWhileRunningIsTold()
{
    QFETCH(QString, harm);
    QFETCH(bool, gone);

    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
    r.id = history.begin(r);
    QCOMPARE(r.id, 1);
    UssdRecord answer;
    answer.answered = localAt("2024-05-01T10:05:00");
    answer.code = QStringLiteral("*100#");
    answer.reply = QStringLiteral("Баланс 95,00 р.");
    answer.amount = 9500;
    answer.estimate = 9480;
    answer.id = history.addUssd(answer);
    QCOMPARE(answer.id, 1);

    QVERIFY(QFile::remove(path()));
    if (harm == QLatin1String("overwritten"))
        QVERIFY(writeBytes(path(), kDefaultFile));
    if (harm == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path()));

    QVERIFY(history.markUssdApplied(answer.id));
    answer.applied = true;
    QCOMPARE(history.takeGoneWhileRunning(), gone);
    QCOMPARE(history.takeGoneWhileRunning(), false);
    const QString kept = history.takeKeptAside();
    QCOMPARE(kept.isEmpty(), gone);
    QCOMPARE(history.takeKeptAside(), QString());
    if (!gone)
        QVERIFY(QFileInfo::exists(kept));

    r.seconds = 60;
    QVERIFY(history.update(r));
    QVERIFY(!history.takeGoneWhileRunning());
    QCOMPARE(history.takeKeptAside(), QString());
    History again(path(), testClock());
    QVERIFY(again.open());
    const QList<ConnectionRecord> rows = again.connections();
    QCOMPARE(rows.size(), 1);
    COMPARE_RECORDS(rows.first(), r);
    QCOMPARE(again.ussdAnswers(10), QList<UssdRecord>{answer});
}

void TestHistory::setAsideNeverOverwrites()
{
    // Names already taken for this second and the next two, once with a number.
    QMap<QString, QByteArray> taken;
    const QDateTime now = testClock().localNow();
    for (int s = 0; s < 3; ++s) {
        const QString base = path() + QLatin1String(".corrupt-")
                             + now.addSecs(s).toString(QStringLiteral("yyyyMMdd-hhmmss"));
        taken[base] = "older " + QByteArray::number(s);
        taken[base + QLatin1String("-1")] = "older numbered " + QByteArray::number(s);
    }
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        QVERIFY(writeBytes(it.key(), it.value()));
    const QByteArray damaged = kDefaultFile;
    QVERIFY(writeBytes(path(), damaged));

    History history(path(), testClock());
    QVERIFY(history.open());

    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        QCOMPARE(readBytes(it.key()), it.value());
    QStringList fresh = setAsideIn(m_dir->path());
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        fresh.removeOne(QFileInfo(it.key()).fileName());
    QCOMPARE(fresh.size(), 1);
    QVERIFY2(fresh.first().endsWith(QLatin1String("-2")), qPrintable(fresh.first()));
    QCOMPARE(readBytes(m_dir->filePath(fresh.first())), damaged);
}

void TestHistory::setAsideTakesTheLogAlong()
{
    // A history whose last row is only in its write-ahead log, as a crash
    // leaves it, and whose main file then came to harm.
    QTemporaryDir elsewhere;
    const QString original = elsewhere.filePath(kFileName);
    {
        History history(original, testClock());
        QVERIFY(history.open());
        QVERIFY(history.begin(record(localAt("2024-05-01T10:00:00"), kNight)) > 0);
    }
    QByteArray log;
    {
        History history(original, testClock());
        QVERIFY(history.open());
        QVERIFY(history.begin(record(localAt("2024-05-02T10:00:00"), kNight)) > 0);
        log = readBytes(original + QLatin1String("-wal"));
    }
    // The log must not hold the first page, or SQLite would read the header
    // from it and the harm to the main file would not show.
    const qsizetype pageSize = qFromBigEndian<quint32>(log.constData() + 8);
    QVERIFY(log.size() > 32);
    for (qsizetype frame = 32; frame < log.size(); frame += 24 + pageSize)
        QVERIFY(qFromBigEndian<quint32>(log.constData() + frame) != 1);
    QVERIFY(writeBytes(path() + QLatin1String("-wal"), log));
    QVERIFY(writeBytes(path(), kDefaultFile));

    History history(path(), testClock());
    QVERIFY(history.open());
    QVERIFY(history.connections().isEmpty());
    const QStringList aside = setAsideIn(m_dir->path());
    QCOMPARE(aside.size(), 2);
    QCOMPARE(aside.at(1), aside.at(0) + QLatin1String("-wal"));
    QCOMPARE(readBytes(m_dir->filePath(aside.at(0))), kDefaultFile);
    QCOMPARE(readBytes(m_dir->filePath(aside.at(1))), log);
}

void TestHistory::interruptedVersion1WriteIsUndone()
{
    QVERIFY(makeVersion1(path()));
    const QByteArray before = readBytes(path());
    runDyingChild("version1");
    if (QTest::currentTestFailed())
        return;
    // The half-done write reached the file, and its journal is still there.
    QVERIFY(readBytes(path()) != before);
    QVERIFY(QFileInfo(path() + QLatin1String("-journal")).size() > 0);

    History history(path(), testClock());
    QVERIFY(history.open());
    const QList<ConnectionRecord> rows = history.connections();
    QCOMPARE(rows.size(), 1);
    COMPARE_RECORDS(rows.first(), version1Row());
    QCOMPARE(sql(path(), {QStringLiteral("PRAGMA user_version")}).toInt(), History::kSchemaVersion);
    QVERIFY(!QFile::exists(path() + QLatin1String("-journal")));
}

void TestHistory::newerVersionIsNotWritten()
{
    // A newer Kalvine's history, its last write still in the log as a crash
    // leaves it: a new column, a row that uses it, and version 99.
    QTemporaryDir elsewhere;
    const QString made = elsewhere.filePath(kFileName);
    {
        History history(made, testClock());
        QVERIFY(history.open());
        QVERIFY(history.begin(record(localAt("2024-05-01T10:00:00"), kNight)) > 0);
    }
    QByteArray bytes;
    QByteArray log;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(made);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("ALTER TABLE connections ADD COLUMN future TEXT")));
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 99")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO connections (started, future)"
                                          " VALUES ('2030-01-01T00:00:00.000+01:00', 'x')")));
        bytes = readBytes(made);
        log = readBytes(made + QLatin1String("-wal"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    QVERIFY(log.size() > 32);
    QVERIFY(writeBytes(path(), bytes));
    QVERIFY(writeBytes(path() + QLatin1String("-wal"), log));
    QCOMPARE(sql(path(), {QStringLiteral("PRAGMA user_version")}).toInt(), 99);
    const QStringList files = filesIn(m_dir->path());

    {
        History history(path(), testClock());
        verifyInert(history);
    }
    verifyUntouched(path(), bytes, files);
    QCOMPARE(readBytes(path() + QLatin1String("-wal")), log);
}

void TestHistory::currentVersionIsNotWritten()
{
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
        r.id = history.begin(r);
        r.endedBy = QStringLiteral("exit");
        QVERIFY(history.update(r));
    }
    const QByteArray bytes = readBytes(path());
    const QStringList files = filesIn(m_dir->path());
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        QCOMPARE(history.connections().size(), 1);
        QCOMPARE(history.recoverCrashed(), 0);
    }
    QCOMPARE(readBytes(path()), bytes);
    QCOMPARE(filesIn(m_dir->path()), files);
}

void TestHistory::textThatLooksLikeSql_data()
{
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("endedBy");

    QTest::newRow("closing quote and a statement")
        << "20:00 - 08:00   016,70'); DROP TABLE connections; --" << "ppp0" << "disconnect";
    QTest::newRow("quotes of every kind") << "a'b\"c`d[e]f" << "x'y" << "o'clock";
    QTest::newRow("always true") << "' OR '1'='1" << "'; DELETE FROM connections; --" << "exit";
    QTest::newRow("parameter marks") << "? :tariff @a $b" << ":link" << "?";
    QTest::newRow("Cyrillic, a tab and a semicolon")
        << QStringLiteral("Ночь\t20:00;") << "ppp0" << "crash";
}

void TestHistory::textThatLooksLikeSql()
{
    QFETCH(QString, tariff);
    QFETCH(QString, link);
    QFETCH(QString, endedBy);

    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord first = record(localAt("2024-05-01T10:00:00"), kNight);
    first.id = history.begin(first);
    QCOMPARE(first.id, 1);

    ConnectionRecord r = record(localAt("2024-05-02T10:00:00"), tariff);
    r.link = link;
    r.id = history.begin(r);
    QCOMPARE(r.id, 2);
    r.endedBy = endedBy;
    QVERIFY(history.update(r));

    const QList<ConnectionRecord> rows = history.connections();
    QCOMPARE(rows.size(), 2);
    COMPARE_RECORDS(rows.at(0), r);
    COMPARE_RECORDS(rows.at(1), first);
    QCOMPARE(sql(path(), {QStringLiteral("SELECT count(*) FROM connections")}).toInt(), 2);
}

void TestHistory::newestFirst_data()
{
    QTest::addColumn<int>("pageRows"); // 0: connections() at once
    QTest::newRow("the whole list") << 0;
    for (int rows : {1, 2, 3, 7})
        QTest::addRow("%d a page", rows) << rows;
}

// Begun out of order; B, D and F start in the repeated autumn hour, after A
// although their local time reads earlier, and at the same instant, which
// the id orders. Read at once or page after page, each from the last row of
// the one before.
void TestHistory::newestFirst()
{
    QFETCH(int, pageRows);
    const QList<QPair<QString, QDateTime>> begun = {
        {QStringLiteral("E"), at("2024-10-28T00:00:00+01:00")},
        {QStringLiteral("A"), at("2024-10-27T02:30:00+02:00")},
        {QStringLiteral("F"), at("2024-10-27T02:15:00+01:00")},
        {QStringLiteral("C"), at("2024-10-26T23:00:00+02:00")},
        {QStringLiteral("B"), at("2024-10-27T02:15:00+01:00")},
        {QStringLiteral("D"), at("2024-10-27T02:15:00+01:00")},
    };
    History history(path(), testClock());
    QVERIFY(history.open());
    for (const auto &[name, started] : begun)
        QVERIFY(history.begin(record(started, name)) > 0);
    QString order;
    if (pageRows == 0) {
        for (const ConnectionRecord &r : history.connections())
            order += r.tariff;
    }
    QList<ConnectionRecord> page;
    if (pageRows > 0)
        page = history.page(nullptr, pageRows);
    for (int pages = 0; !page.isEmpty() && pages <= begun.size(); ++pages) {
        QVERIFY(page.size() <= pageRows);
        for (const ConnectionRecord &r : page)
            order += r.tariff;
        page = history.page(&page.constLast(), pageRows);
    }
    QCOMPARE(order, QStringLiteral("EDBFAC"));
}

// Opening reads a few pages only, so a page damaged in the middle of the
// file shows first to the call that meets it: that call fails and says so,
// the file is kept aside as it was, and the next calls write a new history.
void TestHistory::damageMetLaterSetsTheFileAside()
{
    QByteArray bytes = m_history;
    const qsizetype pageSize = qFromBigEndian<quint16>(bytes.constData() + 16);
    const qsizetype pages = bytes.size() / pageSize;
    QVERIFY(pages > 8);
    for (qsizetype page = pages / 3; page < 2 * pages / 3; ++page)
        std::fill(bytes.begin() + page * pageSize, bytes.begin() + (page + 1) * pageSize, '\xff');
    QVERIFY(writeBytes(path(), bytes));

    History history(path(), testClock());
    QVERIFY(history.open());
    QCOMPARE(setAsideIn(m_dir->path()), QStringList());

    // The list meets the damage.
    QVERIFY(history.connections().isEmpty());
    const QStringList aside = setAsideIn(m_dir->path());
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readBytes(m_dir->filePath(aside.first())).left(pages / 3 * pageSize),
             bytes.left(pages / 3 * pageSize));

    ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
    r.id = history.begin(r);
    QCOMPARE(r.id, 1);
    r.endedBy = QStringLiteral("disconnect");
    QVERIFY(history.update(r));
    const QList<ConnectionRecord> rows = history.connections();
    QCOMPARE(rows.size(), 1);
    COMPARE_RECORDS(rows.first(), r);
}

// A history of the same version from a Kalvine that read it whole gets the
// indexes a new file has.
void TestHistory::olderFileGetsItsIndexes()
{
    const QString indexes = QStringLiteral(
        "SELECT group_concat(sql, ';') FROM"
        " (SELECT sql FROM sqlite_master WHERE type = 'index' ORDER BY name)");
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        QVERIFY(history.begin(record(localAt("2024-05-01T10:00:00"), kNight)) > 0);
    }
    const QString made = sql(path(), {indexes}).toString();
    QVERIFY(!made.isEmpty());
    QStringList drops;
    for (const QString &name :
         sql(path(), {QStringLiteral("SELECT group_concat(name) FROM sqlite_master"
                                     " WHERE type = 'index'")})
             .toString()
             .split(u','))
        drops << QStringLiteral("DROP INDEX ") + name;
    sql(path(), drops, false);
    QCOMPARE(sql(path(), {indexes}).toString(), QString());

    History history(path(), testClock());
    QVERIFY(history.open());
    QCOMPARE(sql(path(), {indexes}).toString(), made);
    QCOMPARE(history.connections().size(), 1);
}

void TestHistory::refusedWrites()
{
    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
    r.id = history.begin(r);
    QCOMPARE(r.id, 1);

    ConnectionRecord noStart = r;
    noStart.started = QDateTime();
    QCOMPARE(history.begin(noStart), 0);
    for (const qint64 id : {qint64(0), qint64(-1), qint64(2)}) {
        ConnectionRecord other = r;
        other.id = id;
        other.seconds = 99;
        QVERIFY(!history.update(other));
    }
    const QList<ConnectionRecord> rows = history.connections();
    QCOMPARE(rows.size(), 1);
    COMPARE_RECORDS(rows.first(), r);
}

void TestHistory::lockedFileDoesNotBlock()
{
    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord r = record(localAt("2024-05-01T10:00:00"), kNight);
    r.id = history.begin(r);
    QCOMPARE(r.id, 1);

    // Another program holds the write lock while a checkpoint comes due.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(path());
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QVERIFY(other.open());
        QSqlQuery lock(other);
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

        QElapsedTimer timer;
        timer.start();
        r.seconds = 60;
        QVERIFY(!history.update(r));
        QCOMPARE(history.begin(record(localAt("2024-05-01T11:00:00"), kNight)), 0);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        lock.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));

    // The next checkpoint gets through.
    r.seconds = 120;
    QVERIFY(history.update(r));
    COMPARE_RECORDS(history.connections().value(0), r);
}

// The operator's answers stay beside the connections, newest first, with
// the text as the operator wrote it and the amount only when one was read.
void TestHistory::operatorsAnswersAreKept()
{
    const QDateTime first(QDate(2024, 3, 1), QTime(10, 0), QTimeZone(3 * 3600));
    UssdRecord read;
    read.answered = first;
    read.code = QStringLiteral("*100#");
    read.operatorName = QStringLiteral("MTS");
    read.reply = QStringLiteral("Ваш баланс 123,45 р.'); DROP TABLE connections; --");
    read.amount = 12345;
    read.estimate = 12000;
    UssdRecord noNumber;
    noNumber.answered = first.addSecs(60);
    noNumber.code = QStringLiteral("*102#");
    noNumber.reply = QStringLiteral("Сервис недоступен");
    noNumber.estimate = -50;
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        read.id = history.addUssd(read);
        noNumber.id = history.addUssd(noNumber);
        QVERIFY(read.id > 0 && noNumber.id > read.id);
        QVERIFY(history.markUssdApplied(read.id));
        QVERIFY(!history.markUssdApplied(noNumber.id + 1));
        QVERIFY(history.begin(ConnectionRecord{.started = first}) != 0);
    }
    read.applied = true;
    History again(path(), testClock());
    QVERIFY(again.open());
    QCOMPARE(again.ussdAnswers(10), (QList<UssdRecord>{noNumber, read}));
    QCOMPARE(again.ussdAnswers(1), QList<UssdRecord>{noNumber});
    QCOMPARE(again.connections().size(), 1);
    QVERIFY(!again.ussdAnswers(10).at(0).amount);
}

int main(int argc, char *argv[])
{
    // Local times with offsets other than zero, and a zone with summer time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    const QByteArray task = qgetenv(kChildTask);
    if (task == "checkpoint")
        return writeRowsAndDie(qEnvironmentVariable(kChildPath));
    if (task == "version1")
        return interruptVersion1Write(qEnvironmentVariable(kChildPath));
    TestHistory test;
QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestHistory.moc"
