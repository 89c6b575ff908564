// What each program moved on a connection, as the history keeps it: written
// with the row and replaced by later lists, kept when a list is empty, never
// half written; read for a connection and summed for a range of days, the
// same by the file and by a list in memory; kept through a file set aside;
// and read from years of history without touching the other years' pages.
#include "AppUsageRows.h"
#include "history/History.h"
#include "history/HistoryList.h"
#include "../support/FakeClock.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <ctime>
#include <memory>

Q_DECLARE_METATYPE(AppUsageRecord)

namespace {

const FakeClock &testClock()
{
    static const FakeClock fixed;
    return fixed;
}

const QString kFileName = QStringLiteral("kalvine-history.sqlite");

QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

ConnectionRecord record(const QDateTime &started)
{
    ConnectionRecord r;
    r.started = started;
    r.ended = started;
    r.balance = 10000;
    r.tariff = kNight;
    r.link = QStringLiteral("wwan0");
    return r;
}

// A row of Firefox, Telegram or "other" whose sent bytes and money follow
// from the received ones, so that a sum names the rows in it and a column
// read into another shows.
AppUsageRecord firefox(const char *name, qint64 received)
{
    return app("org.mozilla.firefox", name, "firefox", received, 2 * received, 3 * received);
}

AppUsageRecord telegram(const char *name, qint64 received)
{
    return app("org.telegram.desktop", name, "Telegram", received, 2 * received, 3 * received);
}

AppUsageRecord other(qint64 received)
{
    return app("other", "", "", received, 2 * received, 3 * received);
}

// Runs statements on a file through a connection of its own, as another
// program would; every row of the last one, its columns joined by '|'.
QStringList sql(const QString &path, const QStringList &statements)
{
    static int serial = 0;
    const QString name = QStringLiteral("apps-probe-%1").arg(++serial);
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            for (const QString &statement : statements) {
                rows.clear();
                if (!query.exec(statement)) {
                    qWarning() << statement << query.lastError().text();
                    rows << QStringLiteral("<failed>");
                    break;
                }
                while (query.next()) {
                    QStringList columns;
                    for (int i = 0; i < query.record().count(); ++i)
                        columns << query.value(i).toString();
                    rows << columns.join(u'|');
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QStringList setAsideIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files).filter(QStringLiteral(".corrupt-"));
}

// Connections over days whose edges and offsets the ranges below test; the
// received bytes of each are a digit of their own, so a sum names the
// connections in it. Berlin is an hour ahead of UTC in March, two in October.
QList<ConnectionRecord> rangeRecords()
{
    const auto with = [](const char *started, QList<AppUsageRecord> apps) {
        ConnectionRecord r = record(at(started));
        r.apps = std::move(apps);
        return r;
    };
    return {
        // The last instant of the day before the first.
        with("2024-03-09T23:59:59.999+01:00", {firefox("Firefox ESR", 1)}),
        with("2024-03-10T00:00:00.000+01:00", {firefox("Firefox", 10), other(10)}),
        // The last day, late: the newest name of Firefox in the three days.
        with("2024-03-12T23:59:59.999+01:00",
             {telegram("Telegram", 100), firefox("Firefox Nightly", 100)}),
        // Later still, in Berlin already the next day, but on the last day by
        // the clock it was started on; it has no name for Firefox.
        with("2024-03-12T20:00:00.000-03:00", {firefox("", 1000)}),
        with("2024-03-13T00:00:00.000+01:00", {firefox("Firefox Next", 10000)}),
        // No programs known.
        with("2024-03-11T12:00:00.000+01:00", {}),
        // The autumn hour that repeats: the second 02:15 comes after 02:30.
        with("2024-10-27T02:30:00.000+02:00", {telegram("Telegram Desktop", 100000)}),
        with("2024-10-27T02:15:00.000+01:00", {telegram("Telegram", 1000000)}),
        with("2024-10-27T02:15:00.000+01:00", {telegram("", 10000000)}),
    };
}

// What a read of the programs could reach: the connections, their index on
// the start, and the programs' table, which is keyed by the connection.
const char *const kReadTrees[] = {"connections", "connections_by_start", "app_usage"};

} // namespace

class TestHistoryApps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writes_data();
    void writes();
    void ranges_data();
    void ranges();
    void failedWriteWritesNothing_data();
    void failedWriteWritesNothing();
    void fileSetAsideKeepsThePrograms_data();
    void fileSetAsideKeepsThePrograms();
    void yearsOfHistoryReadOnlyTheirRange();

private:
    QString path() const { return m_dir->filePath(kFileName); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHistoryApps::initTestCase()
{
    // The zone the offsets below are read in; main() sets it.
    QCOMPARE(at("2024-03-10T12:00:00Z").toLocalTime().offsetFromUtc(), 3600);
}

void TestHistoryApps::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHistoryApps::writes_data()
{
    // The lists of begin() and of each update() after it, and the rows kept.
    QTest::addColumn<QList<QList<AppUsageRecord>>>("lists");
    QTest::addColumn<QList<AppUsageRecord>>("kept");

    const AppUsageRecord fx = firefox("Firefox", 100);
    const AppUsageRecord fxLater = firefox("Firefox", 250);
    const AppUsageRecord tg = telegram("Telegram", 40);
    QTest::newRow("at the start") << QList<QList<AppUsageRecord>>{{tg, fx}}
                                  << QList<AppUsageRecord>{fx, tg};
    QTest::newRow("more at a checkpoint")
        << QList<QList<AppUsageRecord>>{{fx}, {fxLater, tg, other(5)}}
        << QList<AppUsageRecord>{fxLater, tg, other(5)};
    QTest::newRow("an empty list keeps the rows")
        << QList<QList<AppUsageRecord>>{{fx, tg}, {}, {}} << QList<AppUsageRecord>{fx, tg};
    QTest::newRow("none at the start, then some")
        << QList<QList<AppUsageRecord>>{{}, {}, {tg}} << QList<AppUsageRecord>{tg};
    QTest::newRow("a program gone from the list is gone")
        << QList<QList<AppUsageRecord>>{{fx, tg, other(7)}, {fxLater}}
        << QList<AppUsageRecord>{fxLater};
    // Two windows of one application, each in a scope of its own.
    QTest::newRow("one program twice adds up")
        << QList<QList<AppUsageRecord>>{{firefox("", 100), firefox("Firefox", 30), tg}}
        << QList<AppUsageRecord>{firefox("Firefox", 130), tg};
    QTest::newRow("text that looks like SQL")
        << QList<QList<AppUsageRecord>>{{app("x'); DROP TABLE app_usage; --", "Ночь 'a'", "?:p",
                                            1, 2, 3)}}
        << QList<AppUsageRecord>{app("x'); DROP TABLE app_usage; --", "Ночь 'a'", "?:p", 1, 2, 3)};
    QTest::newRow("nothing ever") << QList<QList<AppUsageRecord>>{{}, {}}
                                  << QList<AppUsageRecord>{};
}

// Each list is written with a checkpoint of the row; the rows are read
// back at once and by a later run, and never with the list of connections.
void TestHistoryApps::writes()
{
    QFETCH(QList<QList<AppUsageRecord>>, lists);
    QFETCH(QList<AppUsageRecord>, kept);

    ConnectionRecord r = record(at("2024-05-01T10:00:00.000+02:00"));
    const ConnectionRecord neighbour = [] {
        ConnectionRecord n = record(at("2024-05-01T09:00:00.000+02:00"));
        n.apps = {other(999)};
        return n;
    }();
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        QCOMPARE(history.begin(neighbour), qint64(1));
        r.apps = lists.first();
        r.id = history.begin(r);
        QCOMPARE(r.id, qint64(2));
        for (qsizetype i = 1; i < lists.size(); ++i) {
            r.seconds = 60 * i;
            r.money = 10 * i;
            r.apps = lists.at(i);
            QVERIFY(history.update(r));
        }
        QCOMPARE(describeApps(history.appUsage(r.id)), describeApps(kept));
        QCOMPARE(history.connections().value(0).seconds, r.seconds);
        QCOMPARE(history.connections().value(0).apps, QList<AppUsageRecord>());
        QCOMPARE(history.page(nullptr, 1).value(0).apps, QList<AppUsageRecord>());
    }
    History again(path(), testClock());
    QVERIFY(again.open());
    QCOMPARE(describeApps(again.appUsage(r.id)), describeApps(kept));
    QCOMPARE(describeApps(again.appUsage(1)), describeApps(neighbour.apps));
    QCOMPARE(again.appUsage(r.id + 1), QList<AppUsageRecord>());
    QCOMPARE(again.failedReads(), 0);
}

void TestHistoryApps::ranges_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QList<AppUsageRecord>>("sums");

    const QDate march10(2024, 3, 10);
    const QDate march12(2024, 3, 12);
    QTest::newRow("the day before ends just before midnight")
        << march10.addDays(-1) << march10.addDays(-1)
        << QList<AppUsageRecord>{firefox("Firefox ESR", 1)};
    QTest::newRow("the first day from midnight")
        << march10 << march10 << QList<AppUsageRecord>{firefox("Firefox", 10), other(10)};
    QTest::newRow("three days: the last one's late starts are in, the name the newest one")
        << march10 << march12
        << QList<AppUsageRecord>{firefox("Firefox Nightly", 1110), telegram("Telegram", 100),
                                 other(10)};
    QTest::newRow("the day after") << march12.addDays(1) << march12.addDays(1)
                                   << QList<AppUsageRecord>{firefox("Firefox Next", 10000)};
    QTest::newRow("the month")
        << QDate(2024, 3, 1) << QDate(2024, 3, 31)
        << QList<AppUsageRecord>{firefox("Firefox Next", 11111), telegram("Telegram", 100),
                                 other(10)};
    QTest::newRow("the autumn night: the newest by the instant, with a name")
        << QDate(2024, 10, 27) << QDate(2024, 10, 27)
        << QList<AppUsageRecord>{telegram("Telegram", 11100000)};
    QTest::newRow("a day with a connection of no programs")
        << QDate(2024, 3, 11) << QDate(2024, 3, 11) << QList<AppUsageRecord>{};
    QTest::newRow("a day without connections")
        << QDate(2024, 3, 20) << QDate(2024, 3, 20) << QList<AppUsageRecord>{};
    QTest::newRow("the first after the last") << march12 << march10 << QList<AppUsageRecord>{};
    QTest::newRow("no first") << QDate() << march12 << QList<AppUsageRecord>{};
}

// One table of connections through the file and through a list in memory:
// both give the same sums, and each connection's own rows.
void TestHistoryApps::ranges()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QList<AppUsageRecord>, sums);

    History history(path(), testClock());
    QVERIFY(history.open());
    QList<ConnectionRecord> records = rangeRecords();
    for (ConnectionRecord &r : records) {
        r.id = history.begin(r);
        QVERIFY(r.id > 0);
    }
    const HistoryList list(records);
    QCOMPARE(describeApps(history.appUsageBetween(first, last)), describeApps(sums));
    QCOMPARE(describeApps(list.appUsageBetween(first, last)), describeApps(sums));
    for (const ConnectionRecord &r : std::as_const(records)) {
        QList<AppUsageRecord> own = r.apps;
        std::sort(own.begin(), own.end(), [](const AppUsageRecord &a, const AppUsageRecord &b) {
            return a.appId < b.appId;
        });
        QCOMPARE(describeApps(history.appUsage(r.id)), describeApps(own));
        QCOMPARE(describeApps(list.appUsage(r.id)), describeApps(own));
    }
    QCOMPARE(history.failedReads(), 0);
}

void TestHistoryApps::failedWriteWritesNothing_data()
{
    // What another program's trigger refuses in the programs' table, and
    // whether that refuses a new connection too (it has no rows to remove).
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("newRefused");
    QTest::newRow("a new program's row") << "INSERT" << true;
    QTest::newRow("the old rows' removal") << "DELETE" << false;
}

// A write of the programs that fails takes the row's write back with it: the
// call says so, and the file holds the row and its programs as they were.
// Once the file takes writes again, both go in.
void TestHistoryApps::failedWriteWritesNothing()
{
    QFETCH(QString, refused);
    QFETCH(bool, newRefused);

    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord r = record(at("2024-05-01T10:00:00.000+02:00"));
    r.apps = {firefox("Firefox", 100)};
    r.id = history.begin(r);
    QCOMPARE(r.id, qint64(1));
    const ConnectionRecord stored = history.connections().value(0);
    QCOMPARE(stored.id, r.id);

    QCOMPARE(sql(path(), {QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON app_usage"
                                         " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              .arg(refused)}),
             QStringList());
    ConnectionRecord later = r;
    later.seconds = 600;
    later.money = 250;
    later.endedBy = QStringLiteral("disconnect");
    later.apps = {firefox("Firefox", 900), other(50)};
    QVERIFY(!history.update(later));
    QCOMPARE(history.connections(), QList<ConnectionRecord>{stored});
    QCOMPARE(describeApps(history.appUsage(r.id)), describeApps(r.apps));

    // A new connection and its programs are refused together as well.
    ConnectionRecord next = record(at("2024-05-01T12:00:00.000+02:00"));
    next.apps = {telegram("Telegram", 5)};
    next.id = history.begin(next);
    QCOMPARE(next.id == 0, newRefused);
    QCOMPARE(history.connections().size(), newRefused ? 1 : 2);
    QCOMPARE(describeApps(history.appUsage(2)),
             describeApps(newRefused ? QList<AppUsageRecord>() : next.apps));

    QCOMPARE(sql(path(), {QStringLiteral("DROP TRIGGER refuse")}), QStringList());
    QVERIFY(history.update(later));
    QCOMPARE(history.connections().constLast().seconds, later.seconds);
    QCOMPARE(describeApps(history.appUsage(r.id)), describeApps(later.apps));
    QCOMPARE(setAsideIn(m_dir->path()), QStringList());
}

void TestHistoryApps::fileSetAsideKeepsThePrograms_data()
{
    QTest::addColumn<bool>("removed"); // else overwritten
    QTest::newRow("overwritten while running") << false;
    QTest::newRow("removed while running") << true;
}

// A file that was harmed while the meter runs is set aside, and the new one
// gets this run's connections with their programs as last written.
void TestHistoryApps::fileSetAsideKeepsThePrograms()
{
    QFETCH(bool, removed);

    History history(path(), testClock());
    QVERIFY(history.open());
    ConnectionRecord finished = record(at("2024-05-01T08:00:00.000+02:00"));
    finished.apps = {firefox("Firefox", 10)};
    finished.id = history.begin(finished);
    finished.endedBy = QStringLiteral("disconnect");
    finished.apps = {firefox("Firefox", 20), other(3)};
    QVERIFY(history.update(finished));
    ConnectionRecord counted = record(at("2024-05-01T10:00:00.000+02:00"));
    counted.apps = {telegram("Telegram", 7)};
    counted.id = history.begin(counted);
    QVERIFY(finished.id > 0 && counted.id > finished.id);
    // A checkpoint before the counting service answered keeps what it said.
    counted.apps.clear();
    counted.seconds = 60;
    QVERIFY(history.update(counted));

    if (removed)
        QVERIFY(QFile::remove(path()));
    else
        QVERIFY(writeBytes(path(), kDefaultFile));
    counted.seconds = 120;
    QVERIFY(history.update(counted));
    QCOMPARE(history.takeKeptAside().isEmpty(), removed);

    QCOMPARE(history.connections().size(), 2);
    QCOMPARE(history.connections().value(0).seconds, qint64(120));
    QCOMPARE(describeApps(history.appUsage(finished.id)), describeApps(finished.apps));
    QCOMPARE(describeApps(history.appUsage(counted.id)),
             describeApps({telegram("Telegram", 7)}));
    QCOMPARE(sql(path(), {QStringLiteral("SELECT count(*) FROM app_usage")}),
             QStringList{QStringLiteral("3")});
}

// Years of connections, then the older half of every page the reads could
// reach is damaged: a read of the last month and of the newest connection
// still works, as it reads only their pages through the index on the start
// and the key of the programs' rows. A read of the first month meets the
// damage, which shows the damage is there for a read that scans.
void TestHistoryApps::yearsOfHistoryReadOnlyTheirRange()
{
    const QDateTime start = at("2020-01-01T20:00:00.000+01:00");
    constexpr int kDays = 4 * 365;
    QList<AppUsageRecord> lastMonth;
    qint64 newest = 0;
    {
        History history(path(), testClock());
        QVERIFY(history.open());
        for (int day = 0; day < kDays; ++day) {
            ConnectionRecord r = record(start.addDays(day));
            r.apps = {firefox("Firefox", day), telegram("Telegram", 1), other(2)};
            newest = history.begin(r);
            QVERIFY(newest > 0);
        }
        lastMonth = history.appUsageBetween(start.addDays(kDays - 30).date(),
                                            start.addDays(kDays - 1).date());
    }
    QCOMPARE(lastMonth.size(), 3);
    QCOMPARE(lastMonth.first().received, 30 * (kDays - 1) - 29 * 30 / 2);
    QVERIFY(!QFile::exists(path() + QLatin1String("-wal")));

    QByteArray bytes = readBytes(path());
    const qsizetype pageSize = qFromBigEndian<quint16>(bytes.constData() + 16);
    for (const char *tree : kReadTrees) {
        const QStringList leaves = sql(path(), {QStringLiteral("SELECT pageno FROM dbstat"
                                                               " WHERE name = '%1' AND pagetype = 'leaf'"
                                                               " ORDER BY path")
                                                    .arg(QLatin1String(tree))});
        QVERIFY2(leaves.size() >= 8, tree);
        for (qsizetype i = 0; i < leaves.size() / 2; ++i) {
            const qsizetype page = leaves.at(i).toLongLong() - 1;
            std::fill(bytes.begin() + page * pageSize, bytes.begin() + (page + 1) * pageSize, '\xff');
        }
    }
    QVERIFY(writeBytes(path(), bytes));

    History history(path(), testClock());
    QVERIFY(history.open());
    QCOMPARE(describeApps(history.appUsageBetween(start.addDays(kDays - 30).date(),
                                                  start.addDays(kDays - 1).date())),
             describeApps(lastMonth));
    QCOMPARE(describeApps(history.appUsage(newest)),
             describeApps({firefox("Firefox", kDays - 1), telegram("Telegram", 1), other(2)}));
    QCOMPARE(history.failedReads(), 0);
    QCOMPARE(setAsideIn(m_dir->path()), QStringList());

    QCOMPARE(history.appUsageBetween(start.date(), start.addDays(29).date()),
             QList<AppUsageRecord>());
    QCOMPARE(history.failedReads(), 1);
    QCOMPARE(setAsideIn(m_dir->path()).size(), 1);
}

int main(int argc, char *argv[])
{
    // Local times with an offset other than zero, and a zone with summer time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestHistoryApps test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestHistoryApps.moc"
