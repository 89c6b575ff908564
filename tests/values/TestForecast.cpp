// When the balance, the free megabytes and the period's data limit run out
// at the pace of the last 14 days, against an accountant's reckoning of the
// same cases.
#include "values/Forecast.h"

#include <QtTest>

using Forecast::Estimate;
using Forecast::Outlook;
using Forecast::When;

Q_DECLARE_METATYPE(Forecast::Pace)
Q_DECLARE_METATYPE(Forecast::Now)
Q_DECLARE_METATYPE(Forecast::Estimate)

namespace Forecast {

char *toString(const Estimate &estimate)
{
    static const char *const kinds[] = {"off", "reached", "on", "not at this pace"};
    return qstrdup(qPrintable(QStringLiteral("%1 %2").arg(
        QLatin1String(kinds[int(estimate.when)]), estimate.date.toString(Qt::ISODate))));
}

} // namespace Forecast

namespace {

constexpr qint64 kMB = 1'000'000;

// Sunday, December 13th 2026; the calendar month is the billing period
// unless a row says otherwise.
const QDate kToday(2026, 12, 13);

Forecast::Now now(qint64 balance, qint64 periodBytes = 0,
                  std::optional<qint64> allowanceMB = std::nullopt,
                  std::optional<qint64> limitMB = std::nullopt, int periodDay = 1)
{
    return {kToday, periodDay, balance, periodBytes, allowanceMB, limitMB};
}

Estimate on(int year, int month, int day)
{
    return {When::On, QDate(year, month, day)};
}

const Estimate kOff{When::Off, {}};
const Estimate kReached{When::Reached, {}};
const Estimate kNotAtThisPace{When::NotAtThisPace, {}};

} // namespace

class TestForecast : public QObject
{
    Q_OBJECT

private slots:
    void outlook_data();
    void outlook();
};

void TestForecast::outlook_data()
{
    QTest::addColumn<Forecast::Pace>("pace");
    QTest::addColumn<Forecast::Now>("now");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<Estimate>("balance");
    QTest::addColumn<Estimate>("allowance");
    QTest::addColumn<Estimate>("limit");

    // 14 days of 70,00 and 1400 MB: 5,00 and 100 MB a day.
    const Forecast::Pace steady{7000, 1400 * kMB, 10};

    QTest::newRow("no history") << Forecast::Pace{} << now(5000, 0, 1000, 2000) << false
                                << kOff << kOff << kOff;
    QTest::newRow("one day") << Forecast::Pace{500, 100 * kMB, 1} << now(5000, 0, 1000, 2000)
                             << false << kOff << kOff << kOff;
    QTest::newRow("two days") << Forecast::Pace{500, 100 * kMB, 2} << now(5000) << false << kOff
                              << kOff << kOff;
    // 50,00 at 5,00 a day: ten whole days; 1000 MB free with 300 used at
    // 100 MB a day: seven; 2500 MB at the same: twenty-two, past December.
    QTest::newRow("three days") << Forecast::Pace{7000, 1400 * kMB, 3}
                                << now(5000, 300 * kMB, 1000, 2500) << true << on(2026, 12, 23)
                                << on(2026, 12, 20) << kNotAtThisPace;
    QTest::newRow("no allowance and no limit set")
        << steady << now(5000) << true << on(2026, 12, 23) << kOff << kOff;
    // What is left does not last a whole day: today.
    QTest::newRow("less than a day left")
        << steady << now(499, 950 * kMB, 1000, 960) << true << on(2026, 12, 13)
        << on(2026, 12, 13) << on(2026, 12, 13);
    // The last day of the period is still in it; the day after is not.
    QTest::newRow("the period's last day")
        << steady << now(9000, 0, 1800) << true << on(2026, 12, 31) << on(2026, 12, 31) << kOff;
    QTest::newRow("a day past the period's end")
        << steady << now(9500, 0, std::nullopt, 1900) << true << kNotAtThisPace << kOff
        << kNotAtThisPace;
    // A period from the 10th ends on January 9th.
    QTest::newRow("a period across the new year")
        << steady << now(13000, 0, 2700, 5000, 10) << true << on(2027, 1, 8)
        << on(2027, 1, 9) << kNotAtThisPace;
    // One from the 15th, on December 14th.
    QTest::newRow("a period that ends tomorrow")
        << steady << now(500, 0, 100, 200, 15) << true << on(2026, 12, 14) << on(2026, 12, 14)
        << kNotAtThisPace;
    QTest::newRow("a negative balance")
        << steady << now(-30, 0, 1000) << true << kReached << on(2026, 12, 23) << kOff;
    QTest::newRow("a balance of zero") << steady << now(0) << true << kReached << kOff << kOff;
    QTest::newRow("the allowance used and the limit passed")
        << steady << now(5000, 2500 * kMB, 1000, 2000) << true << on(2026, 12, 23) << kReached
        << kReached;
    QTest::newRow("a pace of zero")
        << Forecast::Pace{0, 0, 5} << now(5000, 100 * kMB, 1000, 2000) << true << kNotAtThisPace
        << kNotAtThisPace << kNotAtThisPace;
    // Free connections still use data, and data-free ones still cost.
    QTest::newRow("money but no data")
        << Forecast::Pace{7000, 0, 4} << now(5000, 0, 1000) << true << on(2026, 12, 23)
        << kNotAtThisPace << kOff;
    QTest::newRow("data but no money")
        << Forecast::Pace{0, 1400 * kMB, 4} << now(5000, 0, 1000) << true << kNotAtThisPace
        << on(2026, 12, 23) << kOff;
    QTest::newRow("the largest amounts")
        << Forecast::Pace{1, 1, 14} << now(99'999'999'999, 0, 999'999'999, 999'999'999) << true
        << kNotAtThisPace << kNotAtThisPace << kNotAtThisPace;
}

void TestForecast::outlook()
{
    QFETCH(Forecast::Pace, pace);
    QFETCH(Forecast::Now, now);
    QFETCH(bool, shown);
    QFETCH(Estimate, balance);
    QFETCH(Estimate, allowance);
    QFETCH(Estimate, limit);
    const Outlook result = Forecast::outlook(pace, now);
    QCOMPARE(result.shown, shown);
    QCOMPARE(result.balance, balance);
    QCOMPARE(result.allowance, allowance);
    QCOMPARE(result.limit, limit);
}

QTEST_GUILESS_MAIN(TestForecast)
#include "TestForecast.moc"
