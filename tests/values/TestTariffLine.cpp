// The tariff line: built from six numbers in fixed positions and cut back
// into its six parts, short and hand-edited lines included.
#include "values/TariffLine.h"

#include <QtTest>

// Lets lists of TariffEntry be a column in the data table.
Q_DECLARE_METATYPE(TariffEntry)

class TestTariffLine : public QObject
{
    Q_OBJECT

private slots:
    void build_data();
    void build();
    void parts_data();
    void parts();
    void partsOfABuiltLine();
    void inForce_data();
    void inForce();
};

void TestTariffLine::build_data()
{
    // The six values are start hour, start minute, end hour, end minute, roubles and kopecks, in
    // the order the line prints them.
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QString>("line");
    // Times are zero-padded to two digits, roubles to three and kopecks to two, so 20 roubles 3
    // kopecks print as "020,03", after a three-space gap.
    QTest::newRow("day tariff") << QList<int>{8, 0, 20, 0, 20, 3} << "08:00 - 20:00   020,03";
    QTest::newRow("across midnight") << QList<int>{20, 0, 8, 0, 16, 70} << "20:00 - 08:00   016,70";
    QTest::newRow("kopecks 5") << QList<int>{20, 0, 8, 0, 16, 5} << "20:00 - 08:00   016,05";
    QTest::newRow("start equals end") << QList<int>{23, 0, 23, 0, 1, 0} << "23:00 - 23:00   001,00";
    QTest::newRow("all zero") << QList<int>{0, 0, 0, 0, 0, 0} << "00:00 - 00:00   000,00";
    QTest::newRow("all highest") << QList<int>{23, 59, 23, 59, 999, 99} << "23:59 - 23:59   999,99";
}

void TestTariffLine::build()
{
    QFETCH(QList<int>, values);
    QFETCH(QString, line);
    const QString built = TariffLine::build(values[0], values[1], values[2], values[3],
                                            values[4], values[5]);
    QCOMPARE(built, line);
    QCOMPARE(built.size(), 22);
}

void TestTariffLine::parts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("parts");
    // parts cuts the line at fixed positions: 0-1, 3-4, 8-9, 11-12, 16-18 and 20-21, with no check
    // of what the characters are.
    QTest::newRow("whole line") << "20:00 - 08:00   016,70"
                                << QStringList{"20", "00", "08", "00", "016", "70"};
    // A short line yields whatever each position still holds, so "20:00 - 0" gives an end hour of
    // "0" and empty parts after it. Text past 22 characters is ignored.
    QTest::newRow("empty") << "" << QStringList{"", "", "", "", "", ""};
    QTest::newRow("cut in the end hour") << "20:00 - 0" << QStringList{"20", "00", "0", "", "", ""};
    QTest::newRow("kopecks cut short") << "20:00 - 08:00   016,7"
                                       << QStringList{"20", "00", "08", "00", "016", "7"};
    QTest::newRow("letters")
        << "ab:cd - ef:gh   ijk,lm" << QStringList{"ab", "cd", "ef", "gh", "ijk", "lm"};
    QTest::newRow("longer line") << "20:00 - 08:00   016,70 extra"
                                 << QStringList{"20", "00", "08", "00", "016", "70"};
}

void TestTariffLine::parts()
{
    QFETCH(QString, line);
    QFETCH(QStringList, parts);
    const auto got = TariffLine::parts(line);
    QCOMPARE(QStringList(got.begin(), got.end()), parts);
}

void TestTariffLine::partsOfABuiltLine()
{
    // Build's padding survives the cut: 7 hours become "07" and 4 kopecks become "04".
    const auto got = TariffLine::parts(TariffLine::build(7, 30, 19, 45, 123, 4));
    QCOMPARE(QStringList(got.begin(), got.end()),
             (QStringList{"07", "30", "19", "45", "123", "04"}));
}

void TestTariffLine::inForce_data()
{
    QTest::addColumn<QList<TariffEntry>>("list");
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("price");

    const QString night = QStringLiteral("20:00 - 08:00   016,70");
    const QString day = QStringLiteral("08:00 - 20:00   020,03");
    const QString before = QStringLiteral("00:00 - 24:00   001,50");
    // inForce takes the last ticked entry and its price in kopecks, so 020,03 gives 2003. With
    // none ticked, or an empty list, the InForce passed in is returned.
    QTest::newRow("the ticked line") << QList<TariffEntry>{{night, false}, {day, true}} << day
                                     << qint64(2003);
    QTest::newRow("the last of two ticked") << QList<TariffEntry>{{day, true}, {night, true}}
                                            << night << qint64(1670);
    QTest::newRow("none ticked: the tariff before stays")
        << QList<TariffEntry>{{night, false}, {day, false}} << before << qint64(150);
    QTest::newRow("an empty list: the tariff before stays") << QList<TariffEntry>{} << before
                                                            << qint64(150);
}

void TestTariffLine::inForce()
{
    QFETCH(QList<TariffEntry>, list);
    QFETCH(QString, line);
    QFETCH(qint64, price);

    // The line passed in is returned unchanged; hour 24 would never come out of build, and it is
    // accepted here because it is not checked.
    const TariffLine::InForce before{QStringLiteral("00:00 - 24:00   001,50"), 150};
    QCOMPARE(TariffLine::inForce(list, before), (TariffLine::InForce{line, price}));
}

QTEST_APPLESS_MAIN(TestTariffLine)
#include "TestTariffLine.moc"
