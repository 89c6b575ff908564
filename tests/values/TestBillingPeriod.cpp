// The operator's month by table: period days 1, 15 and 28 across month and
// year ends and February of a leap year.
#include "values/BillingPeriod.h"

#include <QtTest>

class TestBillingPeriod : public QObject
{
    Q_OBJECT

private slots:
    void period_data();
    void period();
};

// Each row gives a day and a period day, then the expected start of the period holding that day
// and the start of the following one. A day before the period day still belongs to the period
// begun last month: December 14th with day 15 starts on November 15th and ends before December
// 15th.
void TestBillingPeriod::period_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("periodDay");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("next");

    QTest::newRow("calendar month") << QDate(2026, 12, 13) << 1 << QDate(2026, 12, 1)
                                    << QDate(2027, 1, 1);
    QTest::newRow("calendar month, its last day") << QDate(2026, 12, 31) << 1
                                                  << QDate(2026, 12, 1) << QDate(2027, 1, 1);
    QTest::newRow("15th, on the day") << QDate(2026, 12, 15) << 15 << QDate(2026, 12, 15)
                                      << QDate(2027, 1, 15);
    QTest::newRow("15th, the day before: the period of last month")
        << QDate(2026, 12, 14) << 15 << QDate(2026, 11, 15) << QDate(2026, 12, 15);
    QTest::newRow("15th, across the year end") << QDate(2027, 1, 3) << 15 << QDate(2026, 12, 15)
                                               << QDate(2027, 1, 15);
    QTest::newRow("28th, in a leap February") << QDate(2024, 2, 29) << 28 << QDate(2024, 2, 28)
                                              << QDate(2024, 3, 28);
    QTest::newRow("28th, early March") << QDate(2024, 3, 1) << 28 << QDate(2024, 2, 28)
                                       << QDate(2024, 3, 28);
    // A period day of 31 is taken as 28, so February 28th 2025 is itself a start, and the next
    // period begins on March 28th.
    QTest::newRow("out of range is held to 1..28") << QDate(2025, 2, 28) << 31
                                                   << QDate(2025, 2, 28) << QDate(2025, 3, 28);
}

void TestBillingPeriod::period()
{
    QFETCH(QDate, day);
    QFETCH(int, periodDay);
    QFETCH(QDate, start);
    QFETCH(QDate, next);
    QCOMPARE(BillingPeriod::start(day, periodDay), start);
    // next is given the expected start rather than the computed one, so each of the two functions
    // is checked against its own input.
    QCOMPARE(BillingPeriod::next(start, periodDay), next);
}

QTEST_APPLESS_MAIN(TestBillingPeriod)
#include "TestBillingPeriod.moc"
