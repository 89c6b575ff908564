// A connection's bytes from the kernel's counters by table: steady growth,
// a counter that starts again, an interface that goes and comes back, and
// two interfaces at once.
#include "meter/ByteCount.h"
#include "../support/FakeInterfaceCounters.h"

#include <QtTest>

class TestByteCount : public QObject
{
    Q_OBJECT

private slots:
    void counts_data();
    void counts();
};

void TestByteCount::counts_data()
{
    // Each step sets the counters of ppp0 as "received/sent", or "gone",
    // then reads them; the totals after every step.
    QTest::addColumn<QString>("first"); // the counters at the start
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<quint64>>("received");
    QTest::addColumn<QList<quint64>>("sent");

    QTest::newRow("steady") << "1000/500" << QStringList{"1500/700", "4000/900"}
                            << QList<quint64>{500, 3000} << QList<quint64>{200, 400};
    QTest::newRow("a counter that starts again counts from zero")
        << "1000/500" << QStringList{"1500/700", "300/50", "800/60"}
        << QList<quint64>{500, 800, 1300} << QList<quint64>{200, 250, 260};
    QTest::newRow("gone and back with new counters")
        << "1000/500" << QStringList{"1200/600", "gone", "100/10", "150/20"}
        << QList<quint64>{200, 200, 300, 350} << QList<quint64>{100, 100, 110, 120};
    QTest::newRow("gone at the start: counted from its return")
        << "gone" << QStringList{"gone", "40/4", "90/9"} << QList<quint64>{0, 40, 90}
        << QList<quint64>{0, 4, 9};
}

void TestByteCount::counts()
{
    QFETCH(QString, first);
    QFETCH(QStringList, steps);
    QFETCH(QList<quint64>, received);
    QFETCH(QList<quint64>, sent);

    FakeInterfaceCounters counters;
    const auto set = [&counters](const QString &step) {
        if (step == QLatin1String("gone")) {
            counters.bytes.remove(QStringLiteral("ppp0"));
            return;
        }
        counters.bytes[QStringLiteral("ppp0")] = {step.section(u'/', 0, 0).toULongLong(),
                                                  step.section(u'/', 1, 1).toULongLong()};
    };
    set(first);
    ByteCount count;
    count.start({QStringLiteral("ppp0")}, counters);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        set(steps.at(i));
        count.update(counters);
        QCOMPARE(count.received(), received.at(i));
        QCOMPARE(count.sent(), sent.at(i));
    }
}

QTEST_APPLESS_MAIN(TestByteCount)
#include "TestByteCount.moc"
