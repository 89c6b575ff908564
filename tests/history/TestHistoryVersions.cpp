// A history of every schema version Kalvine has written, each made as that
// version made it: opened and brought to the current version, read back
// whole with its sums, answers and programs' rows, written on, and left
// exactly as it is by the next open.
#include "AppUsageRows.h"
#include "HistoryOfVersion.h"
#include "history/History.h"
#include "history/HistorySums.h"
#include "../support/FakeClock.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <ctime>

static_assert(historyOfVersion::kNewest == History::kSchemaVersion,
              "a history of the new version needs its fixture");

namespace {

const FakeClock &testClock()
{
    static const FakeClock fixed;
    return fixed;
}

// The same instant as the strip's clock gives it: local time, offset by TZ.
QDateTime localAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toLocalTime();
}

ConnectionRecord connection(qint64 id, const char *started, qint64 seconds, qint64 money,
                            qint64 balance)
{
    ConnectionRecord r;
    r.id = id;
    r.started = localAt(started);
    r.ended = r.started.addSecs(seconds);
    r.seconds = seconds;
    r.money = money;
    r.balance = balance;
    r.tariff = kNight;
    r.link = QStringLiteral("wwan0");
    r.connection = QStringLiteral("Mobile");
    r.operatorName = QStringLiteral("MTS");
    return r;
}

// Three connections over two days, the oldest first, as the meter wrote
// them: two finished, one roaming, and the last one still counted when the
// meter died; with their programs' rows, which only the newest version keeps.
QList<ConnectionRecord> oldRows()
{
    ConnectionRecord first = connection(7, "2023-11-05T22:15:00", 2730, 1266, 4321);
    first.link = QStringLiteral("ppp0");
    first.received = 1'000'000;
    first.sent = 200'000;
    first.endedBy = QStringLiteral("disconnect");
    ConnectionRecord roaming = connection(8, "2023-11-05T23:30:00", 600, 300, 4021);
    roaming.received = 500'000;
    roaming.sent = 50'000;
    roaming.operatorName = QStringLiteral("Kalvine Abroad");
    roaming.roamed = true;
    roaming.roamingBytes = 400'000;
    roaming.endedBy = QStringLiteral("exit");
    ConnectionRecord counted = connection(9, "2023-11-06T08:00:00", 120, 60, 3961);
    counted.received = 3'000;
    counted.sent = 1'000;
    first.apps = {app("org.mozilla.firefox", "Firefox", "firefox", 800'000, 150'000, 1000),
                  app("other", "", "", 200'000, 50'000, 266)};
    roaming.apps = {app("org.mozilla.firefox", "Firefox Web Browser", "firefox", 400'000, 40'000, 240),
                    app("org.telegram.desktop", "", "Telegram", 100'000, 10'000, 60)};
    counted.apps = {app("session-2.scope", "", "curl", 3'000, 1'000, 60)};
    return {first, roaming, counted};
}

// The operator's answers, the oldest first: one whose amount was put in
// force, one without an amount.
QList<UssdRecord> oldAnswers()
{
    const QTimeZone moscow(3 * 3600);
    return {{1, QDateTime(QDate(2023, 11, 6), QTime(0, 20), moscow), QStringLiteral("*100#"),
             QStringLiteral("MTS"), QStringLiteral("Баланс 43,21 р."), 4321, 4300, true},
            {2, QDateTime(QDate(2023, 11, 6), QTime(10, 5), moscow), QStringLiteral("*100#"),
             QString(), QStringLiteral("Сервис недоступен"), std::nullopt, 3961, false}};
}

// A row with every field, the times with their offsets, for a comparison
// that names what differs.
QString describe(const ConnectionRecord &r)
{
    const auto time = [](const QDateTime &t) {
        return historyOfVersion::storedTime(t).toString();
    };
    const auto count = [](std::optional<qint64> c) {
        return c ? QString::number(*c) : QStringLiteral("unknown");
    };
    return QStringList{QString::number(r.id), time(r.started), time(r.ended),
                       QString::number(r.seconds) + QLatin1String(" s"),
                       QString::number(r.money) + QLatin1String(" k"),
                       QString::number(r.balance) + QLatin1String(" left"), r.tariff, r.link,
                       r.connection, count(r.received), count(r.sent), r.operatorName,
                       r.roamed ? QStringLiteral("roamed") : QStringLiteral("home"),
                       QString::number(r.roamingBytes), r.endedBy}
        .join(u'|');
}

QStringList describe(const QList<ConnectionRecord> &rows)
{
    QStringList lines;
    for (const ConnectionRecord &r : rows)
        lines << describe(r);
    return lines;
}

QStringList describe(const QList<HistorySums::Sum> &sums)
{
    QStringList lines;
    for (const HistorySums::Sum &s : sums)
        lines << QStringLiteral("%1: %2 s, %3 k, %4 bytes")
                     .arg(s.first.toString(Qt::ISODate))
                     .arg(s.seconds)
                     .arg(s.money)
                     .arg(s.bytes);
    return lines;
}

QString describe(const History::Data &data)
{
    return QStringLiteral("%1 bytes, %2 roaming").arg(data.total).arg(data.roaming);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestHistoryVersions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyVersion_data();
    void everyVersion();
};

void TestHistoryVersions::initTestCase()
{
    // The zone the offsets below are read in; main() sets it.
    QCOMPARE(localAt("2023-11-05T12:00:00Z").offsetFromUtc(), 3600);
}

void TestHistoryVersions::everyVersion_data()
{
    QTest::addColumn<int>("version");
    for (int v = 1; v <= History::kSchemaVersion; ++v)
        QTest::addRow("version %d: %s", v, historyOfVersion::kVersions[v].added) << v;
}

void TestHistoryVersions::everyVersion()
{
    QFETCH(int, version);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kalvine-history.sqlite"));
    QVERIFY(historyOfVersion::write(path, version, oldRows(), oldAnswers()));

    // What this program reads of it: newest first, what the version did not
    // keep empty or unknown.
    QList<ConnectionRecord> expected;
    for (const ConnectionRecord &r : oldRows())
        expected.prepend(historyOfVersion::asRead(r, version));
    QList<UssdRecord> answers;
    if (version >= 6)
        answers = {oldAnswers().at(1), oldAnswers().at(0)};
    const bool bytesKept = version >= 4;
    const bool roamingKept = version >= 5;
    const QList<HistorySums::Sum> days{
        {QDate(2023, 11, 5), 3330, 1566, bytesKept ? 1'750'000 : 0},
        {QDate(2023, 11, 6), 120, 60, bytesKept ? 4'000 : 0}};
    const History::Data november{bytesKept ? 1'754'000 : 0, roamingKept ? 400'000 : 0};
    // The two days' programs, summed; the name is the newest connection's.
    QList<AppUsageRecord> twoDays;
    if (version >= 7)
        twoDays = {app("org.mozilla.firefox", "Firefox Web Browser", "firefox", 1'200'000, 190'000, 1240),
                   app("org.telegram.desktop", "", "Telegram", 100'000, 10'000, 60),
                   app("other", "", "", 200'000, 50'000, 266),
                   app("session-2.scope", "", "curl", 3'000, 1'000, 60)};
    const auto verifyApps = [&](const History &history) {
        for (const ConnectionRecord &r : expected)
            QCOMPARE(describeApps(history.appUsage(r.id)), describeApps(r.apps));
        QCOMPARE(describeApps(history.appUsageBetween(QDate(2023, 11, 5), QDate(2023, 11, 6))),
                 describeApps(twoDays));
        QCOMPARE(history.failedReads(), 0);
    };

    QStringList afterUpgrade;
    {
        History history(path, testClock());
        QVERIFY(history.open());
        QCOMPARE(historyOfVersion::pragma(path, "user_version").toInt(), History::kSchemaVersion);
        QCOMPARE(historyOfVersion::pragma(path, "journal_mode").toString(), QStringLiteral("wal"));
        QCOMPARE(describe(history.connections()), describe(expected));
        QCOMPARE(describe(HistorySums::perDay(history, QDate(2023, 11, 6), 2)), describe(days));
        QCOMPARE(describe(history.dataBetween(QDate(2023, 11, 1), QDate(2023, 12, 1))),
                 describe(november));
        QCOMPARE(history.ussdAnswers(10), answers);
        verifyApps(history);
        if (QTest::currentTestFailed())
            return;

        // The first version kept no end, so none of its rows is taken for a
        // connection that died; a later one's row without an end is.
        QCOMPARE(history.recoverCrashed(), version == 1 ? 0 : 1);
        if (version > 1)
            expected.first().endedBy = QStringLiteral("crash");
        QCOMPARE(describe(history.connections()), describe(expected));

        // The upgraded file takes everything this version writes.
        ConnectionRecord next = connection(0, "2024-01-10T09:00:00", 0, 0, 3961);
        next.received = 5'000'000;
        next.sent = 250'000;
        next.apps = {app("org.mozilla.firefox", "Firefox", "firefox", 5'000'000, 250'000, 0)};
        next.id = history.begin(next);
        QCOMPARE(next.id, 10);
        QCOMPARE(describeApps(history.appUsage(next.id)), describeApps(next.apps));
        next.ended = next.started.addSecs(900);
        next.seconds = 900;
        next.money = 250;
        next.balance = 3711;
        next.received = 6'000'000;
        next.operatorName = QStringLiteral("Roam'; DROP TABLE connections; --");
        next.roamed = true;
        next.roamingBytes = 1'500'000;
        next.endedBy = QStringLiteral("disconnect");
        next.apps = {app("org.mozilla.firefox", "Firefox", "firefox", 5'500'000, 200'000, 200),
                     app("other", "", "", 500'000, 50'000, 50)};
        QVERIFY(history.update(next));
        QCOMPARE(describeApps(history.appUsage(next.id)), describeApps(next.apps));
        QCOMPARE(describeApps(history.appUsageBetween(QDate(2024, 1, 10), QDate(2024, 1, 10))),
                 describeApps(next.apps));
        expected.prepend(next);
        QCOMPARE(describe(history.connections()), describe(expected));
        QCOMPARE(describe(history.dataBetween(QDate(2024, 1, 1), QDate(2024, 2, 1))),
                 describe(History::Data{6'250'000, 1'500'000}));
        QCOMPARE(describe(history.dataBetween(QDate(2023, 11, 1), QDate(2023, 12, 1))),
                 describe(november));

        UssdRecord answer{0, localAt("2024-01-10T09:20:00"), QStringLiteral("*100#"),
                          QStringLiteral("MTS"), QStringLiteral("Balance 37,11"), 3711, 3711};
        answer.id = history.addUssd(answer);
        QCOMPARE(answer.id, qint64(answers.size()) + 1);
        answers.prepend(answer);
        QCOMPARE(history.ussdAnswers(10), answers);
        afterUpgrade = describe(history.connections());
    }

    // Opened again, the file is at our version: reading it changes nothing.
    const QByteArray bytes = readBytes(path);
    const QStringList files = filesIn(dir.path());
    {
        History again(path, testClock());
        QVERIFY(again.open());
        QCOMPARE(describe(again.connections()), afterUpgrade);
        QCOMPARE(again.ussdAnswers(10), answers);
        QCOMPARE(describe(HistorySums::perDay(again, QDate(2023, 11, 6), 2)), describe(days));
        verifyApps(again);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(again.recoverCrashed(), 0);
    }
    QCOMPARE(readBytes(path), bytes);
    QCOMPARE(filesIn(dir.path()), files);
}

int main(int argc, char *argv[])
{
    // Local times with an offset other than zero.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestHistoryVersions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestHistoryVersions.moc"
