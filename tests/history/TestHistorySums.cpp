// The time and money per day and per month, in Europe/Berlin: connections just
// before and after local midnight at a month's end, a year's end, and the two
// nights of 2024 whose days have 23 and 25 hours. Each table is summed from
// the records as the strip makes them, again from the rows the history file
// gives back, so an offset lost on the way moves a connection's day, and by
// the file's own sums of days, which must follow the same rules.
#include "history/History.h"
#include "history/HistorySums.h"
#include "../support/FakeClock.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using HistorySums::Sum;

Q_DECLARE_METATYPE(ConnectionRecord)
Q_DECLARE_METATYPE(HistorySums::Sum)

namespace HistorySums {
// How a failing comparison names a bucket.
char *toString(const Sum &sum)
{
    return qstrdup(qPrintable(QStringLiteral("%1: %2 s, %3 kop.")
                                  .arg(sum.first.toString(Qt::ISODate))
                                  .arg(sum.seconds)
                                  .arg(sum.money)));
}
} // namespace HistorySums

namespace {

// A local time as the strip's clock gives it; an offset in the text picks
// one of the two 02:30s of the autumn night.
QDateTime localAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toLocalTime();
}

ConnectionRecord connection(const QDateTime &started, qint64 seconds, qint64 money)
{
    ConnectionRecord r;
    r.started = started;
    r.ended = started.addSecs(seconds);
    r.seconds = seconds;
    r.money = money;
    r.endedBy = QStringLiteral("disconnect");
    return r;
}

ConnectionRecord at(const char *iso, qint64 seconds, qint64 money)
{
    return connection(localAt(iso), seconds, money);
}

Sum sum(int y, int m, int d, qint64 seconds = 0, qint64 money = 0)
{
    return {QDate(y, m, d), seconds, money};
}

// A history file holding the records, as the meter writes them.
class StoredHistory
{
public:
    explicit StoredHistory(const QList<ConnectionRecord> &records)
        : m_history(m_dir.filePath(QStringLiteral("kalvine-history.sqlite")), m_clock)
    {
        m_ok = m_history.open();
        for (ConnectionRecord r : records) {
            r.id = m_history.begin(r);
            m_ok = m_ok && r.id != 0 && m_history.update(r);
        }
    }
    // Null when the file could not be written.
    const History *history() const { return m_ok ? &m_history : nullptr; }

private:
    QTemporaryDir m_dir;
    const FakeClock m_clock;
    History m_history;
    bool m_ok = false;
};

// The records as a later run of the meter reads them from the history file.
QList<ConnectionRecord> storedAndReadBack(const QList<ConnectionRecord> &records)
{
    const StoredHistory stored(records);
    return stored.history() ? stored.history()->connections() : QList<ConnectionRecord>();
}



// Connections on both sides of midnight at the ends of January 2024 and of
// 2023, and around the summer-time changes of 31 March and 27 October 2024.
const QList<ConnectionRecord> &nights()
{
    static const QList<ConnectionRecord> records = {
        at("2023-12-31T23:59:59.999", 7200, 3340), // runs into the new year
        at("2024-01-01T00:00:00", 60, 28),
        at("2024-01-31T23:59:59", 600, 278),
        at("2024-02-01T00:00:00", 300, 139),
        at("2024-02-29T12:00:00", 30, 14),
        at("2024-03-30T23:59:59", 1800, 835),
        at("2024-03-31T00:00:00", 100, 46),
        at("2024-03-31T01:59:59", 1, 1),
        at("2024-03-31T03:00:00", 3600, 1670), // the first minute after the jump
        at("2024-03-31T23:59:59", 200, 93),
        at("2024-04-01T00:00:00", 400, 186),
        at("2024-10-26T23:59:59", 10, 5),
        at("2024-10-27T00:00:00", 20, 9),
        at("2024-10-27T02:30:00+02:00", 40, 19), // the first 02:30
        at("2024-10-27T02:30:00+01:00", 80, 37), // and the second
        at("2024-10-27T23:59:59", 160, 74),
        at("2024-10-28T00:00:00", 320, 148),
        at("2024-10-31T23:59:59", 640, 297),
        at("2024-11-01T00:00:00", 1280, 594),
    };
    return records;
}

} // namespace

class TestHistorySums : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void perDay_data();
    void perDay();
    void perMonth_data();
    void perMonth();
    void totals_data();
    void totals();
    void startWithAnotherOffset_data();
    void startWithAnotherOffset();

private:
    const History &storedNights() const { return *m_nights->history(); }

    std::unique_ptr<StoredHistory> m_nights;
};

void TestHistorySums::initTestCase()
{
    // main() set the zone; the two days really are 23 and 25 hours long.
    QCOMPARE(QDate(2024, 3, 31).startOfDay().secsTo(QDate(2024, 4, 1).startOfDay()), 23 * 3600);
    QCOMPARE(QDate(2024, 10, 27).startOfDay().secsTo(QDate(2024, 10, 28).startOfDay()), 25 * 3600);
    const QList<ConnectionRecord> back = storedAndReadBack(nights());
    QCOMPARE(back.size(), nights().size());
    m_nights = std::make_unique<StoredHistory>(nights());
    QVERIFY(m_nights->history());
    QCOMPARE(storedNights().connections(), back);
}

void TestHistorySums::perDay_data()
{
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<Sum>>("expected");

    QTest::newRow("year's end") << QDate(2024, 1, 2) << 4
                                << QList<Sum>{sum(2023, 12, 30), sum(2023, 12, 31, 7200, 3340),
                                              sum(2024, 1, 1, 60, 28), sum(2024, 1, 2)};
    QTest::newRow("month's end") << QDate(2024, 2, 1) << 3
                                 << QList<Sum>{sum(2024, 1, 30), sum(2024, 1, 31, 600, 278),
                                               sum(2024, 2, 1, 300, 139)};
    QTest::newRow("leap day") << QDate(2024, 3, 1) << 2
                              << QList<Sum>{sum(2024, 2, 29, 30, 14), sum(2024, 3, 1)};
    QTest::newRow("23-hour day")
        << QDate(2024, 4, 1) << 3
        << QList<Sum>{sum(2024, 3, 30, 1800, 835), sum(2024, 3, 31, 3901, 1810),
                      sum(2024, 4, 1, 400, 186)};
    QTest::newRow("25-hour day")
        << QDate(2024, 10, 28) << 3
        << QList<Sum>{sum(2024, 10, 26, 10, 5), sum(2024, 10, 27, 300, 139),
                      sum(2024, 10, 28, 320, 148)};
    QTest::newRow("a week of the autumn, days without any")
        << QDate(2024, 11, 2) << 8
        << QList<Sum>{sum(2024, 10, 26, 10, 5), sum(2024, 10, 27, 300, 139),
                      sum(2024, 10, 28, 320, 148), sum(2024, 10, 29), sum(2024, 10, 30),
                      sum(2024, 10, 31, 640, 297), sum(2024, 11, 1, 1280, 594), sum(2024, 11, 2)};
    QTest::newRow("one day") << QDate(2024, 3, 31) << 1
                             << QList<Sum>{sum(2024, 3, 31, 3901, 1810)};
    QTest::newRow("no days") << QDate(2024, 3, 31) << 0 << QList<Sum>{};
}

void TestHistorySums::perDay()
{
    QFETCH(QDate, lastDay);
    QFETCH(int, count);
    QFETCH(QList<Sum>, expected);

    QCOMPARE(HistorySums::perDay(nights(), lastDay, count), expected);
    QCOMPARE(HistorySums::perDay(storedAndReadBack(nights()), lastDay, count), expected);
    QCOMPARE(HistorySums::perDay(storedNights(), lastDay, count), expected);
}

void TestHistorySums::perMonth_data()
{
    QTest::addColumn<QDate>("lastMonth");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<Sum>>("expected");

    QTest::newRow("year's end, from the last day of the month")
        << QDate(2024, 1, 31) << 3
        << QList<Sum>{sum(2023, 11, 1), sum(2023, 12, 1, 7200, 3340), sum(2024, 1, 1, 660, 306)};
    QTest::newRow("month's end and the leap day")
        << QDate(2024, 2, 10) << 2
        << QList<Sum>{sum(2024, 1, 1, 660, 306), sum(2024, 2, 1, 330, 153)};
    QTest::newRow("spring change")
        << QDate(2024, 4, 1) << 2
        << QList<Sum>{sum(2024, 3, 1, 5701, 2645), sum(2024, 4, 1, 400, 186)};
    QTest::newRow("autumn change")
        << QDate(2024, 11, 30) << 3
        << QList<Sum>{sum(2024, 9, 1), sum(2024, 10, 1, 1270, 589), sum(2024, 11, 1, 1280, 594)};
    QTest::newRow("thirteen months across a year")
        << QDate(2024, 12, 1) << 13
        << QList<Sum>{sum(2023, 12, 1, 7200, 3340), sum(2024, 1, 1, 660, 306),
                      sum(2024, 2, 1, 330, 153),    sum(2024, 3, 1, 5701, 2645),
                      sum(2024, 4, 1, 400, 186),    sum(2024, 5, 1),
                      sum(2024, 6, 1),              sum(2024, 7, 1),
                      sum(2024, 8, 1),              sum(2024, 9, 1),
                      sum(2024, 10, 1, 1270, 589),  sum(2024, 11, 1, 1280, 594),
                      sum(2024, 12, 1)};
}

void TestHistorySums::perMonth()
{
    QFETCH(QDate, lastMonth);
    QFETCH(int, count);
    QFETCH(QList<Sum>, expected);

    QCOMPARE(HistorySums::perMonth(nights(), lastMonth, count), expected);
    QCOMPARE(HistorySums::perMonth(storedAndReadBack(nights()), lastMonth, count), expected);
    QCOMPARE(HistorySums::perMonth(storedNights(), lastMonth, count), expected);
}

void TestHistorySums::totals_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<Sum>("dayTotal");
    QTest::addColumn<Sum>("monthTotal");

    QTest::newRow("New Year's Eve") << QDate(2023, 12, 31) << sum(2023, 12, 31, 7200, 3340)
                                    << sum(2023, 12, 1, 7200, 3340);
    QTest::newRow("New Year's Day") << QDate(2024, 1, 1) << sum(2024, 1, 1, 60, 28)
                                    << sum(2024, 1, 1, 660, 306);
    QTest::newRow("first of February") << QDate(2024, 2, 1) << sum(2024, 2, 1, 300, 139)
                                       << sum(2024, 2, 1, 330, 153);
    QTest::newRow("23-hour day") << QDate(2024, 3, 31) << sum(2024, 3, 31, 3901, 1810)
                                 << sum(2024, 3, 1, 5701, 2645);
    QTest::newRow("25-hour day") << QDate(2024, 10, 27) << sum(2024, 10, 27, 300, 139)
                                 << sum(2024, 10, 1, 1270, 589);
    QTest::newRow("a day without any") << QDate(2024, 5, 17) << sum(2024, 5, 17)
                                       << sum(2024, 5, 1);
}

void TestHistorySums::totals()
{
    QFETCH(QDate, day);
    QFETCH(Sum, dayTotal);
    QFETCH(Sum, monthTotal);

    for (const QList<ConnectionRecord> &records : {nights(), storedAndReadBack(nights())}) {
        QCOMPARE(HistorySums::dayTotal(records, day), dayTotal);
        QCOMPARE(HistorySums::monthTotal(records, day), monthTotal);
    }
    QCOMPARE(HistorySums::dayTotal(storedNights(), day), dayTotal);
    QCOMPARE(HistorySums::monthTotal(storedNights(), day), monthTotal);
}

void TestHistorySums::startWithAnotherOffset_data()
{
    QTest::addColumn<QString>("started");
    QTest::addColumn<QDate>("berlinDate");
    QTest::addColumn<QList<Sum>>("days");   // the day before and the day it counts in
    QTest::addColumn<QList<Sum>>("months"); // the month it counts in and the next

    // Begun at half past midnight in Moscow, when Berlin's clocks still read
    // the day before: it counts in the day the meter showed when it began.
    QTest::newRow("east, the day after Berlin's")
        << "2024-05-10T00:30:00+03:00" << QDate(2024, 5, 9)
        << QList<Sum>{sum(2024, 5, 9), sum(2024, 5, 10, 600, 278)}
        << QList<Sum>{sum(2024, 5, 1, 600, 278), sum(2024, 6, 1)};
    // West of UTC on the last evening of a year, already the new year in
    // Berlin: the old year's day and month.
    QTest::newRow("west, the year before Berlin's")
        << "2024-12-31T23:30:00-03:00" << QDate(2025, 1, 1)
        << QList<Sum>{sum(2024, 12, 30), sum(2024, 12, 31, 600, 278)}
        << QList<Sum>{sum(2024, 12, 1, 600, 278), sum(2025, 1, 1)};
}

void TestHistorySums::startWithAnotherOffset()
{
    QFETCH(QString, started);
    QFETCH(QDate, berlinDate);
    QFETCH(QList<Sum>, days);
    QFETCH(QList<Sum>, months);

    const ConnectionRecord r = connection(QDateTime::fromString(started, Qt::ISODate), 600, 278);
    QCOMPARE(r.started.toLocalTime().date(), berlinDate);
    const StoredHistory stored({r});
    QVERIFY(stored.history());
    const QDate day = days.last().first;
    const QDate nextMonth = months.last().first;
    QCOMPARE(HistorySums::perDay({r}, day, 2), days);
    QCOMPARE(HistorySums::perDay(storedAndReadBack({r}), day, 2), days);
    QCOMPARE(HistorySums::perDay(*stored.history(), day, 2), days);
    QCOMPARE(HistorySums::perMonth({r}, nextMonth, 2), months);
    QCOMPARE(HistorySums::perMonth(storedAndReadBack({r}), nextMonth, 2), months);
    QCOMPARE(HistorySums::perMonth(*stored.history(), nextMonth, 2), months);
}

int main(int argc, char *argv[])
{
    // Days of 23 and 25 hours; set before any date or time is made.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    TestHistorySums test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestHistorySums.moc"
