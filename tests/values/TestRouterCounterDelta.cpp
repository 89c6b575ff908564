// The bytes between two readings of a router's WAN counter: rises, wraps of a
// 32-bit counter and restarts from zero, and the doubtful falls in between.
#include "values/RouterCounterDelta.h"

#include <QtTest>

using RouterCounterDelta::Kind;
using RouterCounterDelta::Step;
using RouterCounterDelta::kTop32;

// Lets Step be a column in the data table.
Q_DECLARE_METATYPE(RouterCounterDelta::Step)

namespace RouterCounterDelta {

// QCOMPARE prints a Step through this overload on failure, for example "wrap of 796 bytes". QTest
// frees the returned string, hence qstrdup. The names are indexed by int(step.kind), so their
// order must match Kind's numbering.
char *toString(const Step &step)
{
    static const char *const kinds[] = {"rise", "wrap", "restart"};
    return qstrdup(qPrintable(
        QStringLiteral("%1 of %2 bytes").arg(QLatin1String(kinds[int(step.kind)])).arg(step.bytes)));
}

} // namespace RouterCounterDelta

namespace {

// Link speeds are written in decimal bits per second.
constexpr quint64 kMbit = 1'000'000;
constexpr quint64 kGbit = 1'000'000'000;

} // namespace

class TestRouterCounterDelta : public QObject
{
    Q_OBJECT

private slots:
    void between_data();
    void between();
};

void TestRouterCounterDelta::between_data()
{
    QTest::addColumn<quint64>("previous");
    QTest::addColumn<quint64>("current");
    QTest::addColumn<bool>("counter32");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<quint64>("bitsPerSecond");
    QTest::addColumn<Step>("expected");

    // When current is at least previous, the step is a Rise of the difference: 250 - 100 = 150. An
    // equal reading gives 0, and a 64-bit counter may rise across its whole range.
    QTest::newRow("rise") << quint64(100) << quint64(250) << true << qint64(1000) << 100 * kMbit
                          << Step{150, Kind::Rise};
    QTest::newRow("still") << quint64(5) << quint64(5) << true << qint64(1000) << 100 * kMbit
                           << Step{0, Kind::Rise};
    QTest::newRow("whole 64 bits") << quint64(0) << ~quint64(0) << false << qint64(1000) << kGbit
                                   << Step{~quint64(0), Kind::Rise};
    // A 32-bit fall is a Wrap of the bytes up to kTop32 plus current: 296 + 500 = 796. From kTop32
    // - 1 to 0 the Wrap is 1 byte.
    QTest::newRow("32-bit crosses 2^32") << kTop32 - 296 << quint64(500) << true << qint64(1000)
                                         << 100 * kMbit << Step{796, Kind::Wrap};
    QTest::newRow("from the top to zero") << kTop32 - 1 << quint64(0) << true << qint64(1000)
                                          << kMbit << Step{1, Kind::Wrap};
    // 1000 bytes are 8000 bits: exactly what 8 Mbit/s carries in a millisecond.
    QTest::newRow("wrap just fits the time") << kTop32 - 600 << quint64(400) << true << qint64(1)
                                             << 8 * kMbit << Step{1000, Kind::Wrap};
    // 600 + 401 = 1001 bytes is 8008 bits, more than the 8000 that 8 Mbit/s carries in 1 ms. The
    // fall becomes a Restart, counting only current, 401.
    QTest::newRow("one byte more than fits") << kTop32 - 600 << quint64(401) << true << qint64(1)
                                             << 8 * kMbit << Step{401, Kind::Restart};
    // A Wrap would mean nearly 2^32 bytes in one second, far beyond 100 Mbit/s, so the fall is a
    // Restart of 500 bytes.
    QTest::newRow("small fall: 4 GiB in a second at 100 Mbit/s")
        << quint64(1000) << quint64(500) << true << qint64(1000) << 100 * kMbit
        << Step{500, Kind::Restart};
    // A Wrap here would be 296 + 3e9 bytes, about 24 Gbit, more than 1 Gbit/s can carry in one
    // second, so the step is a Restart of 3e9.
    QTest::newRow("reset near 2^32") << kTop32 - 296 << quint64(3'000'000'000) << true
                                     << qint64(1000) << kGbit
                                     << Step{3'000'000'000, Kind::Restart};
    // A fall on a 64-bit counter, or on a 32-bit one whose previous reading already exceeded
    // kTop32, is a Restart.
    QTest::newRow("64-bit counter falls") << quint64(5'000'000'000) << quint64(100) << false
                                          << qint64(60'000) << 10 * kGbit
                                          << Step{100, Kind::Restart};
    QTest::newRow("32-bit said, yet above 2^32 before")
        << kTop32 + 5 << quint64(3) << true << qint64(60'000) << 10 * kGbit
        << Step{3, Kind::Restart};
    QTest::newRow("a 64-bit counter never wraps at 2^32")
        << kTop32 - 296 << quint64(500) << false << qint64(1000) << 100 * kMbit
        << Step{500, Kind::Restart};
    // With no speed known, or with zero or negative elapsed time, a Wrap cannot be shown to fit,
    // so the step is a Restart.
    QTest::newRow("speed unknown") << kTop32 - 296 << quint64(500) << true << qint64(1000)
                                   << quint64(0) << Step{500, Kind::Restart};
    QTest::newRow("no time passed") << kTop32 - 296 << quint64(500) << true << qint64(0)
                                    << kGbit << Step{500, Kind::Restart};
    QTest::newRow("clock went back") << kTop32 - 296 << quint64(500) << true << qint64(-5000)
                                     << kGbit << Step{500, Kind::Restart};
    // Ten years at a terabit: the product runs far past 64 bits.
    QTest::newRow("long gap at a fast link") << kTop32 - 296 << quint64(500) << true
                                             << qint64(315'360'000'000) << 1000 * kGbit
                                             << Step{796, Kind::Wrap};
}

void TestRouterCounterDelta::between()
{
    QFETCH(quint64, previous);
    QFETCH(quint64, current);
    QFETCH(bool, counter32);
    QFETCH(qint64, elapsedMs);
    QFETCH(quint64, bitsPerSecond);
    QFETCH(Step, expected);

    // Takes previous, current, whether the counter is 32-bit, elapsed milliseconds and link speed,
    // and returns the byte count with its kind.
    QCOMPARE(RouterCounterDelta::between(previous, current, counter32, elapsedMs, bitsPerSecond),
             expected);
}

QTEST_APPLESS_MAIN(TestRouterCounterDelta)
#include "TestRouterCounterDelta.moc"
