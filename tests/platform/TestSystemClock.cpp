#include "platform/SystemClock.h"

#include <QFile>
#include <QtTest>

#include <cmath>

namespace {

// /proc/uptime counts seconds since boot, suspended time included.
double uptime()
{
    QFile f(QStringLiteral("/proc/uptime"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readLine().split(' ').value(0).toDouble();
}

} // namespace

class TestSystemClock : public QObject
{
    Q_OBJECT

private slots:
    void monotonicCountsSecondsSinceBoot();
    void awakeCountNeverRunsAhead();
};

void TestSystemClock::monotonicCountsSecondsSinceBoot()
{
    SystemClock clock;
    const double before = uptime();
    QVERIFY(before >= 0);
    const qint64 seconds = clock.monotonicSeconds();
    const double after = uptime();
    QVERIFY2(seconds >= qint64(std::floor(before)) - 1 && seconds <= qint64(std::ceil(after)) + 1,
             qPrintable(QStringLiteral("%1 is not between %2 and %3")
                            .arg(seconds)
                            .arg(before)
                            .arg(after)));
}

// The awake count stands still in a suspend, so it never runs ahead of the
// count through suspends; on a machine that never slept they agree.
void TestSystemClock::awakeCountNeverRunsAhead()
{
    SystemClock clock;
    const qint64 awake = clock.awakeSeconds();
    const qint64 boot = clock.monotonicSeconds();
    QVERIFY2(awake <= boot + 1, qPrintable(QStringLiteral("awake %1, boot %2").arg(awake).arg(boot)));
    QVERIFY(awake > 0);
}

QTEST_GUILESS_MAIN(TestSystemClock)
#include "TestSystemClock.moc"
