// The fake router the meter's tests will read keeps the real client's
// promise: one reading at a time, never answered from within read(), and a
// hung router's reading held until it is let go.
#include "../support/FakeRouter.h"

#include <QSignalSpy>
#include <QtTest>

class TestFakeRouter : public QObject
{
    Q_OBJECT

private slots:
    void oneReadingAtATime();
};

void TestFakeRouter::oneReadingAtATime()
{
    FakeRouter router;
    Router::Reading first;
    first.sent = 10;
    Router::Reading second;
    second.sent = 20;
    router.readings = {first, second};
    QSignalSpy ready(&router, &Router::readingReady);

    QVERIFY(router.read());
    QVERIFY(!router.read());
    QCOMPARE(ready.size(), 0);
    QVERIFY(ready.wait());
    QCOMPARE(ready.takeFirst().at(0).value<Router::Reading>().sent, quint64(10));

    router.hold = true;
    QVERIFY(router.read());
    QVERIFY(!ready.wait(100));
    QVERIFY(!router.read());
    router.release();
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.takeFirst().at(0).value<Router::Reading>().sent, quint64(20));
    // The last reading stays the router's answer.
    QVERIFY(router.read());
    router.release();
    QCOMPARE(ready.takeFirst().at(0).value<Router::Reading>().sent, quint64(20));
    QCOMPARE(router.reads, 3);
}

QTEST_GUILESS_MAIN(TestFakeRouter)
#include "TestFakeRouter.moc"
