// Money by the megabyte: rounding, the allowance, roaming prices and a
// connection priced part by part.
#include "values/MobilePlan.h"
#include "values/Money.h"

#include <QtTest>

using MobileMoney::Part;

Q_DECLARE_METATYPE(MobilePlan)
Q_DECLARE_METATYPE(QList<MobileMoney::Part>)

namespace {

// Builds a plan with the two home and roaming per-megabyte prices, the roaming hourly price and
// the allowance set from the arguments, each of which may be left empty; everything else keeps a
// default MobilePlan's values.
MobilePlan plan(std::optional<qint64> homePerMB, std::optional<qint64> roamingPerHour,
                std::optional<qint64> roamingPerMB, std::optional<qint64> allowanceMB)
{
    MobilePlan p;
    p.homePerMB = homePerMB;
    p.roamingPerHour = roamingPerHour;
    p.roamingPerMB = roamingPerMB;
    p.allowanceMB = allowanceMB;
    return p;
}

// The rows price megabytes of 1 000 000 bytes: a mebibyte of 2^20 bytes costs more than one
// megabyte.
constexpr qint64 MB = MobileMoney::kBytesPerMB;

} // namespace

class TestMobilePlan : public QObject
{
    Q_OBJECT

private slots:
    void dataKopecks_data();
    void dataKopecks();
    void allowance_data();
    void allowance();
    void prices_data();
    void prices();
    void connection_data();
    void connection();
    void aLongConnectionDoesNotDrift();
};

void TestMobilePlan::dataKopecks_data()
{
    QTest::addColumn<qint64>("perMB");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("kopecks");
    QTest::newRow("nothing moved") << qint64(150) << qint64(0) << qint64(0);
    QTest::newRow("one megabyte") << qint64(150) << MB << qint64(150);
    QTest::newRow("a mebibyte is more than a megabyte") << qint64(100) << qint64(1 << 20) << qint64(105);
    QTest::newRow("half a kopeck rounds up") << qint64(1) << MB / 2 << qint64(1);
    QTest::newRow("just under half a kopeck rounds down") << qint64(1) << MB / 2 - 1 << qint64(0);
    QTest::newRow("free") << qint64(0) << 5 * MB << qint64(0);
    // 10^13 bytes is 10^7 MB, so at 99 900 kopecks a megabyte the exact price is 999 000 000 000
    // kopecks, reached without overflow.
    QTest::newRow("ten terabytes at 999 roubles do not overflow")
        << qint64(99900) << qint64(10'000'000'000'000) << qint64(999'000'000'000);
}

void TestMobilePlan::dataKopecks()
{
    QFETCH(qint64, perMB);
    QFETCH(qint64, bytes);
    QFETCH(qint64, kopecks);
    QCOMPARE(MobileMoney::dataKopecks(perMB, bytes), kopecks);
}

// beyondAllowance gives the bytes of a transfer that lie past the allowance, given the bytes used
// before it: with 10 MB allowed and 8 MB used, 1 MB of a 3 MB transfer is paid. With no allowance,
// or one already used up, every byte is paid; landing exactly on the allowance pays nothing.
void TestMobilePlan::allowance_data()
{
    QTest::addColumn<std::optional<qint64>>("allowanceMB");
    QTest::addColumn<qint64>("usedBefore");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("paid");
    QTest::newRow("no allowance: all paid") << std::optional<qint64>() << qint64(0) << 3 * MB << 3 * MB;
    QTest::newRow("within the allowance") << std::optional<qint64>(10) << 2 * MB << 3 * MB << qint64(0);
    QTest::newRow("runs out within the bytes") << std::optional<qint64>(10) << 8 * MB << 3 * MB << MB;
    QTest::newRow("ran out before") << std::optional<qint64>(10) << 12 * MB << 3 * MB << 3 * MB;
    QTest::newRow("exactly used up") << std::optional<qint64>(10) << 7 * MB << 3 * MB << qint64(0);
    // An allowance of fifteen nines in megabytes is about 10^21 bytes, more than a qint64 holds,
    // yet nothing is expected to be paid.
    QTest::newRow("a hand-written allowance of 15 digits does not wrap")
        << std::optional<qint64>(999'999'999'999'999) << 12 * MB << 3 * MB << qint64(0);
}

void TestMobilePlan::allowance()
{
    QFETCH(std::optional<qint64>, allowanceMB);
    QFETCH(qint64, usedBefore);
    QFETCH(qint64, bytes);
    QFETCH(qint64, paid);
    QCOMPARE(MobileMoney::beyondAllowance(allowanceMB, usedBefore, bytes), paid);
}

// prices picks the hourly and per-megabyte price. At home it is the hourly tariff passed in with
// the home per-megabyte price, or 0 without one. In roaming the roaming prices apply once either
// is set, an unset one then being 0; with neither set, home prices apply.
void TestMobilePlan::prices_data()
{
    QTest::addColumn<MobilePlan>("plan");
    QTest::addColumn<bool>("roaming");
    QTest::addColumn<qint64>("perHour");
    QTest::addColumn<qint64>("perMB");
    const MobilePlan none;
    QTest::newRow("no plan: the hourly tariff alone") << none << false << qint64(1670) << qint64(0);
    QTest::newRow("no plan roaming: the same") << none << true << qint64(1670) << qint64(0);
    QTest::newRow("home by the megabyte") << plan(25, {}, {}, {}) << false << qint64(1670) << qint64(25);
    QTest::newRow("roaming without its tariff: home prices")
        << plan(25, {}, {}, {}) << true << qint64(1670) << qint64(25);
    QTest::newRow("roaming by the megabyte only: no hourly price")
        << plan(25, {}, 990, {}) << true << qint64(0) << qint64(990);
    QTest::newRow("roaming by the hour only: data free")
        << plan(25, 6000, {}, {}) << true << qint64(6000) << qint64(0);
    QTest::newRow("roaming tariff set, at home") << plan({}, 6000, 990, {}) << false << qint64(1670)
                                                 << qint64(0);
}

void TestMobilePlan::prices()
{
    QFETCH(MobilePlan, plan);
    QFETCH(bool, roaming);
    QFETCH(qint64, perHour);
    QFETCH(qint64, perMB);
    const MobileMoney::Prices expected{perHour, perMB};
    QCOMPARE(MobileMoney::prices(plan, 1670, roaming), expected);
}

// Each part reads as roaming or not, seconds and bytes, as the expected sums show: the time is
// priced at the part's hourly price and the data at its per-megabyte price. In the mixed row, 60
// seconds at home cost 60 and 1 MB costs 10, 30 roaming seconds at 7200 an hour cost 60 and 2 MB
// cost 1000, and the last home part costs 10 and 10.
void TestMobilePlan::connection_data()
{
    QTest::addColumn<MobilePlan>("plan");
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<qint64>("homeUsedBefore");
    QTest::addColumn<qint64>("kopecks");
    // The hourly tariff is 36,00 a hour: a kopeck a second.
    QTest::newRow("one home part, no plan: the hourly money alone")
        << MobilePlan() << QList<Part>{{false, 125, 7 * MB}} << qint64(0) << qint64(125);
    QTest::newRow("home data priced beside the time")
        << plan(10, {}, {}, {}) << QList<Part>{{false, 100, 3 * MB}} << qint64(0) << qint64(130);
    // 4 MB of a 5 MB allowance is used already, so 2 MB of the 3 MB is paid at 10, 20 kopecks,
    // beside 100 seconds of time.
    QTest::newRow("the allowance runs out within the connection")
        << plan(10, {}, {}, 5) << QList<Part>{{false, 100, 3 * MB}} << 4 * MB << qint64(120);
    QTest::newRow("home, roaming, home: each part at its prices")
        << plan(10, 7200, 500, {})
        << QList<Part>{{false, 60, MB}, {true, 30, 2 * MB}, {false, 10, MB}} << qint64(0)
        << qint64(60 + 10 + 60 + 1000 + 10 + 10);
    // The roaming part pays 3 MB at 500, 1500, and leaves the 2 MB allowance whole for the home
    // part, which then pays only 1 MB at 10.
    QTest::newRow("roaming data does not use the allowance")
        << plan(10, {}, 500, 2) << QList<Part>{{true, 0, 3 * MB}, {false, 0, 3 * MB}} << qint64(0)
        << qint64(1500 + 10);
    // Each part's half kopeck rounds up on its own, giving 2, where pricing the combined megabyte
    // at once would give 1.
    QTest::newRow("each part rounded once: two halves of a kopeck")
        << plan(1, {}, 1, {}) << QList<Part>{{false, 0, MB / 2}, {true, 0, MB / 2}} << qint64(0)
        << qint64(2);
}

void TestMobilePlan::connection()
{
    QFETCH(MobilePlan, plan);
    QFETCH(QList<Part>, parts);
    QFETCH(qint64, homeUsedBefore);
    QFETCH(qint64, kopecks);
    QCOMPARE(MobileMoney::connectionKopecks(parts, plan, 3600, homeUsedBefore), kopecks);
}

// A day on line moving a kilobyte a second, priced from the totals at every
// second: the last second's money is the whole day's price, rounded once.
void TestMobilePlan::aLongConnectionDoesNotDrift()
{
    const MobilePlan p = plan(333, {}, {}, {});
    qint64 money = 0;
    // Every second the whole connection so far is priced again from its totals, as one home part
    // with no hourly charge.
    for (qint64 second = 1; second <= 86400; ++second) {
        const qint64 now = MobileMoney::connectionKopecks({{false, second, second * 1000}}, p, 0, 0);
        // The money shown may never fall from one second to the next.
        QVERIFY(now >= money);
        money = now;
    }
    QCOMPARE(money, MobileMoney::dataKopecks(333, 86'400'000));
    // 86 400 000 bytes is 86.4 MB; at 333 kopecks that is 28 771.2, rounded once to 28 771.
    QCOMPARE(money, qint64(28771));
}

QTEST_APPLESS_MAIN(TestMobilePlan)
#include "TestMobilePlan.moc"
