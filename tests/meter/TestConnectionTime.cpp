// The counted time of a connection on a fake clock: one a second whatever
// the local time of day does.
#include "meter/ConnectionTime.h"
#include "../support/FakeClock.h"

#include <QtTest>

// Data-driven. Each row replays a script of steps on a FakeClock and compares every value that
// elapsed returns.
class TestConnectionTime : public QObject
{
    Q_OBJECT

private slots:
    void connectionTime_data();
    void connectionTime();
};

// A script of steps on a fake clock: "tick" asks the counted time, "+N" lets
// N seconds pass, "wall+N" / "wall-N" moves only the local time (the clock is
// set, daylight saving starts or ends), "reset" ends the connection.
void TestConnectionTime::connectionTime_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("correction");
    QTest::addColumn<QStringList>("steps");
    // ticks holds one value for each "tick" step, in order.
    QTest::addColumn<QList<qint64>>("ticks");

    const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0, 0));
    // Three seconds before midnight, so the later ticks of the every-second script fall on the
    // next day.
    const QDateTime beforeMidnight(QDate(2024, 3, 1), QTime(23, 59, 57));
    const QStringList everySecond = {QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick")};

    // The first elapsed call takes the start, so it returns only the correction, 5.
    QTest::newRow("first tick shows the correction")
        << noon << qint64(5) << QStringList{QStringLiteral("tick")} << QList<qint64>{5};
    QTest::newRow("one a second") << noon << qint64(5) << everySecond
                                  << QList<qint64>{5, 6, 7, 8, 9, 10};
    QTest::newRow("across midnight") << beforeMidnight << qint64(5) << everySecond
                                     << QList<qint64>{5, 6, 7, 8, 9, 10};
    // After +3 a tick gives 3 even though nothing asked in between. A second tick with no time
    // passed gives 3 again.
    QTest::newRow("ticks late or early")
        << noon << qint64(0)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+3"), QStringLiteral("tick"),
                       QStringLiteral("tick")}
        << QList<qint64>{0, 3, 3};
    // Gives 5 at the start, then 7 after +2 even though the local time went back 3600 s, then 8
    // after +1.
    QTest::newRow("clock set back an hour")
        << noon << qint64(5)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+2"), QStringLiteral("wall-3600"),
                       QStringLiteral("tick"), QStringLiteral("+1"), QStringLiteral("tick")}
        << QList<qint64>{5, 7, 8};
    // Starts at 01:59:59 on 31 March. One second passes and the local time jumps an hour, yet the
    // tick gives 1, not 3601.
    QTest::newRow("daylight saving starts")
        << QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59)) << qint64(0)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+1"), QStringLiteral("wall+3600"),
                       QStringLiteral("tick")}
        << QList<qint64>{0, 1};
    // 7200 s on top of the correction of 5 gives 7205.
    QTest::newRow("two hours on")
        << noon << qint64(5)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+7200"), QStringLiteral("tick")}
        << QList<qint64>{5, 7205};
    // reset drops the start. The 50 s before the next tick are not counted, so that tick gives the
    // correction 5 again, then 6.
    QTest::newRow("next connection starts afresh")
        << noon << qint64(5)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+100"), QStringLiteral("tick"),
                       QStringLiteral("reset"), QStringLiteral("+50"), QStringLiteral("tick"),
                       QStringLiteral("+1"), QStringLiteral("tick")}
        << QList<qint64>{5, 105, 5, 6};
}

void TestConnectionTime::connectionTime()
{
    QFETCH(QDateTime, start);
    QFETCH(qint64, correction);
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, ticks);

    FakeClock clock(start);
    ConnectionTime time(clock);
    // A new ConnectionTime has no start until the first elapsed call.
    QVERIFY(!time.startTaken());
    QList<qint64> seen;
    for (const QString &step : steps) {
        if (step == QLatin1String("tick"))
            seen.append(time.elapsed(correction));
        else if (step == QLatin1String("reset"))
            time.reset();
        else if (step.startsWith(QLatin1String("wall")))
            clock.setLocalTime(clock.localNow().addSecs(step.mid(4).toLongLong()));
        else
            clock.advance(step.toLongLong());
    }
    QCOMPARE(seen, ticks);
}

QTEST_GUILESS_MAIN(TestConnectionTime)
#include "TestConnectionTime.moc"
