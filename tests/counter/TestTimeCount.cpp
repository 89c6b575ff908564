/*
 * Checks three pieces of the connection counter. Counter::timeText turns a count of seconds into
 * hours, minutes and seconds text. Counter::clockText turns a QTime into text. ConnectionTime
 * reports how long a connection has lasted, and here it reads a FakeClock. Each check is
 * data-driven: the _data slot declares the columns and adds one row per case, and the matching
 * slot fetches a row, runs the code and compares the result.
 */
#include "counter/ConnectionTime.h"
#include "counter/TimeCount.h"
#include "../support/FakeClock.h"

#include <QtTest>

class TestTimeCount : public QObject
{
    Q_OBJECT

private slots:
    void timeText_data();
    void timeText();
    void clockText_data();
    void clockText();
    void connectionTime_data();
    void connectionTime();
};

void TestTimeCount::timeText_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << qint64(0) << QStringLiteral(" 0 : 0 : 0");
    QTest::newRow("five seconds") << qint64(5) << QStringLiteral(" 0 : 0 : 5");
    QTest::newRow("a minute less a second") << qint64(59) << QStringLiteral(" 0 : 0 : 59");
    QTest::newRow("a minute") << qint64(60) << QStringLiteral(" 0 : 1 : 0");
    QTest::newRow("an hour less a second") << qint64(3599) << QStringLiteral(" 0 : 59 : 59");
    QTest::newRow("an hour") << qint64(3600) << QStringLiteral(" 1 : 0 : 0");
    // 3723 is 3600 + 120 + 3, which gives " 1 : 2 : 3". Fields are not zero-padded, and hours do
    // not wrap at a day, so 86400 gives " 24 : 0 : 0".
    QTest::newRow("1 h 2 min 3 s") << qint64(3723) << QStringLiteral(" 1 : 2 : 3");
    QTest::newRow("a day") << qint64(86400) << QStringLiteral(" 24 : 0 : 0");
    QTest::newRow("a hundred hours") << qint64(360000) << QStringLiteral(" 100 : 0 : 0");
    // Each field carries its own sign in the place that holds a space when the field is positive.
    // So -5 gives " 0 : 0 :-5", and -3661 gives a minus on all three fields.
    QTest::newRow("minus five seconds") << qint64(-5) << QStringLiteral(" 0 : 0 :-5");
    QTest::newRow("minus 1 h 1 min 1 s") << qint64(-3661) << QStringLiteral("-1 :-1 :-1");
}

void TestTimeCount::timeText()
{
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QCOMPARE(Counter::timeText(elapsed), text);
}

void TestTimeCount::clockText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("00:00:00");
    QTest::newRow("morning") << QTime(9, 5, 3) << QStringLiteral("09:05:03");
    QTest::newRow("last second") << QTime(23, 59, 59) << QStringLiteral("23:59:59");
}

void TestTimeCount::clockText()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // The default locale is fixed to US English before the call, so each row's expected text is
    // checked under one locale rather than the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(Counter::clockText(time), text);
}

// A script of steps on a fake clock: "tick" asks the counted time, "+N" lets
// N seconds pass, "wall+N" / "wall-N" moves only the local time (the clock is
// set, daylight saving starts or ends), "reset" ends the connection.
void TestTimeCount::connectionTime_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("correction");
    QTest::addColumn<QStringList>("steps");
    // These are the values the "tick" steps must return, in order.
    QTest::addColumn<QList<qint64>>("ticks");

    const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0, 0));
    const QDateTime beforeMidnight(QDate(2024, 3, 1), QTime(23, 59, 57));
    const QStringList everySecond = {QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick"), QStringLiteral("+1"),
                                     QStringLiteral("tick")};

    // Before any time passes, the first reading is the correction alone.
    QTest::newRow("first tick shows the correction")
        << noon << qint64(5) << QStringList{QStringLiteral("tick")} << QList<qint64>{5};
    QTest::newRow("one a second") << noon << qint64(5) << everySecond
                                  << QList<qint64>{5, 6, 7, 8, 9, 10};
    // Starting at 23:59:57, the five seconds cross midnight, and the count must still rise by one
    // a second.
    QTest::newRow("across midnight") << beforeMidnight << qint64(5) << everySecond
                                     << QList<qint64>{5, 6, 7, 8, 9, 10};
    // After "+3" the tick reads 3. A second tick with no time passing must still read 3.
    QTest::newRow("ticks late or early")
        << noon << qint64(0)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+3"), QStringLiteral("tick"),
                       QStringLiteral("tick")}
        << QList<qint64>{0, 3, 3};
    // Readings go 5, then 7 after two seconds. Setting local time back an hour must not lower the
    // count, so one more second reads 8.
    QTest::newRow("clock set back an hour")
        << noon << qint64(5)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+2"), QStringLiteral("wall-3600"),
                       QStringLiteral("tick"), QStringLiteral("+1"), QStringLiteral("tick")}
        << QList<qint64>{5, 7, 8};
    // A one-hour jump of local time at 01:59:59 must add nothing. Only the one passing second
    // counts, giving 0, 1.
    QTest::newRow("daylight saving starts")
        << QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59)) << qint64(0)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+1"), QStringLiteral("wall+3600"),
                       QStringLiteral("tick")}
        << QList<qint64>{0, 1};
    // All 7200 seconds that pass count: 5 + 7200 = 7205.
    QTest::newRow("suspended for two hours")
        << noon << qint64(5)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+7200"), QStringLiteral("tick")}
        << QList<qint64>{5, 7205};
    // After "reset", the 50 seconds that pass before the next tick are not counted. That tick
    // reads the correction alone, 5, then 6 a second later.
    QTest::newRow("next connection starts afresh")
        << noon << qint64(5)
        << QStringList{QStringLiteral("tick"), QStringLiteral("+100"), QStringLiteral("tick"),
                       QStringLiteral("reset"), QStringLiteral("+50"), QStringLiteral("tick"),
                       QStringLiteral("+1"), QStringLiteral("tick")}
        << QList<qint64>{5, 105, 5, 6};
}

void TestTimeCount::connectionTime()
{
    QFETCH(QDateTime, start);
    QFETCH(qint64, correction);
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, ticks);

    FakeClock clock(start);
    ConnectionTime time(clock);
    // No start is taken until the first elapsed() call.
    QVERIFY(!time.startTaken());
    QList<qint64> seen;
    for (const QString &step : steps) {
        // A "wall" step moves local time by the signed number after its four-letter prefix, so
        // "wall-3600" gives -3600. Any other step is read as a number of seconds to advance.
        if (step == QLatin1String("tick"))
            seen.append(time.elapsed(correction));
        else if (step == QLatin1String("reset"))
            time.reset();
        else if (step.startsWith(QLatin1String("wall")))
            clock.setLocalTime(clock.localNow().addSecs(step.mid(4).toLongLong()));
        else
            clock.advance(step.toLongLong());
    }
    // The whole list is compared, so an extra or a missing reading fails as well.
    QCOMPARE(seen, ticks);
}

QTEST_GUILESS_MAIN(TestTimeCount)
#include "TestTimeCount.moc"
