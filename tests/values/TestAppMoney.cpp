/*
 * The tests for AppMoney::share split each part's money among programs in proportion to their
 * bytes, where each program holds one byte pair per part. Shares are rounded down and the kopeck
 * left over goes to the largest program, or to the first when they are equal. When a part has no
 * bytes to bill, the share follows the pair's first figure; when no program lists bytes for a
 * part, it follows each program's bytes over the whole connection.
 */
#include "values/AppMoney.h"

#include <QTest>

#include <numeric>

using AppMoney::Bytes;
using PartMoney = QList<qint64>;
using ProgramBytes = QList<QList<Bytes>>;

class TestAppMoney : public QObject
{
    Q_OBJECT

private slots:
    void share_data()
    {
        QTest::addColumn<PartMoney>("partMoney");
        QTest::addColumn<ProgramBytes>("bytes");
        QTest::addColumn<QList<qint64>>("shares");

        QTest::newRow("one program takes it all")
            << PartMoney{123} << ProgramBytes{{{100, 100}}} << QList<qint64>{123};
        // 100 split 1:2 gives 33 and 66 after rounding down; the leftover kopeck goes to the
        // larger program, making 67.
        QTest::newRow("by bytes, the kopeck left to the largest")
            << PartMoney{100} << ProgramBytes{{{1, 1}}, {{2, 2}}} << QList<qint64>{33, 67};
        QTest::newRow("equals: the first takes the kopeck left")
            << PartMoney{101} << ProgramBytes{{{50, 50}}, {{50, 50}}} << QList<qint64>{51, 50};
        QTest::newRow("each part by its own bytes")
            << PartMoney{10, 1000} << ProgramBytes{{{90, 90}, {0, 0}}, {{10, 10}, {100, 100}}}
            << QList<qint64>{9, 1001};
        QTest::newRow("inside the allowance pays nothing")
            << PartMoney{50} << ProgramBytes{{{1000, 0}}, {{10, 10}}} << QList<qint64>{0, 50};
        // When the second figures are all zero, the first figures decide: 40 split 30:10.
        QTest::newRow("allowance spent within one answer: all bytes share")
            << PartMoney{40} << ProgramBytes{{{30, 0}}, {{10, 0}}} << QList<qint64>{30, 10};
        // The second part has no bytes listed, so its 30 is split 100:400 against 300:400, that is
        // 7.5 and 22.5, giving 7 and 23.
        QTest::newRow("money no bytes explain goes by the whole connection")
            << PartMoney{0, 30} << ProgramBytes{{{100, 100}}, {{300, 300}}}
            << QList<qint64>{7, 23};
        QTest::newRow("no bytes at all: the first program")
            << PartMoney{5} << ProgramBytes{{{0, 0}}, {{0, 0}}} << QList<qint64>{5, 0};
        QTest::newRow("no money") << PartMoney{0, 0} << ProgramBytes{{{5, 5}}, {{6, 6}}}
                                  << QList<qint64>{0, 0};
        QTest::newRow("no programs") << PartMoney{70} << ProgramBytes{} << QList<qint64>{};
        // The bytes times the money, 10^15 times about 10^12, is far beyond 64 bits, yet the
        // halves stay exact and the first program takes the odd kopeck.
        QTest::newRow("terabytes at a large price")
            << PartMoney{999'999'999'999}
            << ProgramBytes{{{1'000'000'000'000'000, 1'000'000'000'000'000}},
                            {{1'000'000'000'000'000, 1'000'000'000'000'000}}}
            << QList<qint64>{500'000'000'000, 499'999'999'999};
    }

    void share()
    {
        QFETCH(PartMoney, partMoney);
        QFETCH(ProgramBytes, bytes);
        QFETCH(QList<qint64>, shares);
        const QList<qint64> given = AppMoney::share(partMoney, bytes);
        QCOMPARE(given, shares);
        // With no programs the list is empty and the money goes nowhere, so sums are compared only
        // when there are programs.
        if (!bytes.isEmpty())
            QCOMPARE(std::accumulate(given.begin(), given.end(), qint64(0)),
                     std::accumulate(partMoney.begin(), partMoney.end(), qint64(0)));
    }
};

QTEST_APPLESS_MAIN(TestAppMoney)
#include "TestAppMoney.moc"
