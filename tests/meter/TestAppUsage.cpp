#include "meter/AppUsage.h"

#include "../support/FakeAppTraffic.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kScopes = QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/");
const QString kFirefox = kScopes + QStringLiteral("app-gnome-firefox-4211.scope");
const QString kFirefoxAgain = kScopes + QStringLiteral("app-gnome-firefox-5300.scope");
const QString kTerminal = kScopes + QStringLiteral("app-gnome-org.gnome.Terminal-77.scope");
const QDateTime kStarted(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
// The service's start, before the connection's or after it.
const quint64 kCountingBefore = quint64(kStarted.toMSecsSinceEpoch() - 60'000) * 1000;
const quint64 kCountingAfter = quint64(kStarted.toMSecsSinceEpoch() + 30'000) * 1000;

AppTrafficRow row(const QString &cgroup, const QString &program, qint64 received, qint64 sent,
                  const QString &interface = QStringLiteral("wwan0"))
{
    return {cgroup, program, interface, quint64(received), quint64(sent)};
}

AppUsageRecord record(const QString &appId, const QString &program, qint64 received, qint64 sent,
                      qint64 money = 0, const QString &name = {})
{
    return {appId, name, program, received, sent, money};
}

} // namespace

class TestAppUsage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_service = std::make_unique<FakeAppTraffic>();
        m_apps = std::make_unique<AppUsage>(*m_service);
    }

    // The service's counts when the connection began are its zero; programs
    // that appear later count from nothing; other interfaces are not paid.
    void countsFromTheConnectionsStart()
    {
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {});
        QCOMPARE(m_service->requests, QList<QStringList>{{QStringLiteral("wwan0")}});
        m_service->answerRows({row(kFirefox, "firefox", 1000, 100),
                               row(kFirefox, "firefox", 9000, 900, QStringLiteral("wlan0"))},
                              kCountingBefore);
        QVERIFY(m_apps->records({}).isEmpty());

        m_apps->ask({});
        m_service->answerRows({row(kFirefox, "firefox", 1500, 300),
                               row(kFirefox, "firefox", 99000, 900, QStringLiteral("wlan0")),
                               row(kTerminal, "curl", 200, 10),
                               row("other", {}, 40, 0)},
                              kCountingBefore);
        QCOMPARE(m_apps->records({}),
                 (QList<AppUsageRecord>{record("firefox", "firefox", 500, 200),
                                        record("org.gnome.Terminal", "curl", 200, 10),
                                        record("other", {}, 40, 0)}));
    }

    // A service that started after the connection began counted only its
    // bytes; one that starts again mid-connection counts from zero, and what
    // it counted before is kept.
    void serviceStartingLateOrAgain()
    {
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {});
        m_service->answerRows({row(kFirefox, "firefox", 700, 70)}, kCountingAfter);
        QCOMPARE(m_apps->records({}), QList<AppUsageRecord>{record("firefox", "firefox", 700, 70)});

        m_apps->ask({});
        m_service->answerUnavailable(AppTrafficReply::Status::NotInstalled);
        QCOMPARE(m_apps->status(), AppTrafficReply::Status::NotInstalled);
        QCOMPARE(m_apps->records({}), QList<AppUsageRecord>{record("firefox", "firefox", 700, 70)});

        m_apps->ask({});
        m_service->answerRows({row(kFirefox, "firefox", 50, 5)}, kCountingAfter + 120'000'000);
        QCOMPARE(m_apps->status(), AppTrafficReply::Status::Counted);
        QCOMPARE(m_apps->records({}), QList<AppUsageRecord>{record("firefox", "firefox", 750, 75)});
    }

    // Two windows of one application are one row; the desktop entry names it.
    void scopesOfOneApplicationAreOneRow()
    {
        m_apps->setDisplayName([](const QString &id) {
            return id == "firefox" ? QStringLiteral("Firefox") : QString();
        });
        m_apps->begin(kStarted, {QStringLiteral("wwan0"), QStringLiteral("wwan1")}, {});
        m_service->answerRows({row(kFirefox, "firefox", 100, 10),
                               row(kFirefoxAgain, "firefox", 20, 2, QStringLiteral("wwan1")),
                               row(kTerminal, "wget", 1, 0)},
                              kCountingAfter);
        QCOMPARE(m_apps->records({31}),
                 (QList<AppUsageRecord>{record("firefox", "firefox", 120, 12, 31, "Firefox"),
                                        record("org.gnome.Terminal", "wget", 1, 0, 0)}));
    }

    // Each part's money goes by the bytes moved in it: the bytes up to a
    // request belong to the slice in force since the one before.
    void moneyByThePartsBytesMovedIn()
    {
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {0, true});
        m_service->answerRows({}, kCountingBefore);
        m_apps->ask({1, true}); // roaming from here
        m_service->answerRows({row(kFirefox, "firefox", 300, 0)}, kCountingBefore);
        m_apps->ask({1, true});
        m_service->answerRows({row(kFirefox, "firefox", 300, 0), row(kTerminal, "apt", 100, 0)},
                              kCountingBefore);
        // 30 kopecks at home, all Firefox's; 1000 roaming, all apt's.
        QCOMPARE(m_apps->records({30, 1000}),
                 (QList<AppUsageRecord>{record("firefox", "firefox", 300, 0, 30),
                                        record("org.gnome.Terminal", "apt", 100, 0, 1000)}));
    }

    // The end asks once more, and the row comes back with the programs'
    // last counts and their money.
    void endFinishesTheRow()
    {
        QSignalSpy finished(m_apps.get(), &AppUsage::finished);
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {});
        m_service->answerRows({}, kCountingBefore);
        ConnectionRecord ended;
        ended.id = 7;
        ended.started = kStarted;
        ended.endedBy = QStringLiteral("disconnect");
        m_apps->end(ended, {90});
        QCOMPARE(m_service->requests.size(), 2);
        QVERIFY(m_apps->records({90}).isEmpty());
        m_service->answerRows({row(kFirefox, "firefox", 200, 0), row(kTerminal, "apt", 100, 0)},
                              kCountingBefore);
        QCOMPARE(finished.size(), 1);
        const auto row = finished[0][0].value<ConnectionRecord>();
        QCOMPARE(row.id, 7);
        QCOMPARE(row.apps, (QList<AppUsageRecord>{record("firefox", "firefox", 200, 0, 60),
                                                  record("org.gnome.Terminal", "apt", 100, 0, 30)}));
    }

    // A request going on at the end is answered late enough to be the last.
    void endWhileAsking()
    {
        QSignalSpy finished(m_apps.get(), &AppUsage::finished);
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {});
        m_service->answerRows({}, kCountingBefore);
        m_apps->ask({});
        m_apps->end(ConnectionRecord{}, {10});
        QCOMPARE(m_service->requests.size(), 2);
        m_service->answerRows({row(kFirefox, "firefox", 200, 0)}, kCountingBefore);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<ConnectionRecord>().apps,
                 QList<AppUsageRecord>{record("firefox", "firefox", 200, 0, 10)});
        QCOMPARE(m_service->requests.size(), 2);
    }

    // A connection that begins before the ended one's last answer: that
    // answer holds the new one's bytes too, so the ended row keeps what was
    // booked at its end, and the new one gets its zero after it.
    void newConnectionBeforeTheLastAnswer()
    {
        QSignalSpy finished(m_apps.get(), &AppUsage::finished);
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {});
        m_service->answerRows({}, kCountingBefore);
        m_apps->end(ConnectionRecord{}, {10});
        m_apps->begin(kStarted.addSecs(5), {QStringLiteral("ppp0")}, {});
        QCOMPARE(m_service->requests.size(), 2);
        m_service->answerRows({row(kFirefox, "firefox", 200, 0),
                               row(kFirefox, "firefox", 50, 0, QStringLiteral("ppp0"))},
                              kCountingBefore);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_service->requests.last(), QStringList{QStringLiteral("ppp0")});
        m_service->answerRows({row(kFirefox, "firefox", 60, 0, QStringLiteral("ppp0"))},
                              kCountingBefore);
        m_apps->ask({});
        m_service->answerRows({row(kFirefox, "firefox", 90, 0, QStringLiteral("ppp0"))},
                              kCountingBefore);
        QCOMPARE(m_apps->records({}), QList<AppUsageRecord>{record("firefox", "firefox", 30, 0)});
    }

    // A connection's first request that gets no counts is asked again when
    // the meter next asks, not at once: without the service every answer
    // would make another request, as fast as the bus replies.
    void noCountsAreAskedForAgainByTheMeter_data()
    {
        QTest::addColumn<AppTrafficReply::Status>("status");
        QTest::newRow("not installed") << AppTrafficReply::Status::NotInstalled;
        QTest::newRow("not allowed") << AppTrafficReply::Status::NotAllowed;
        QTest::newRow("no eBPF") << AppTrafficReply::Status::NoBpf;
        QTest::newRow("failed") << AppTrafficReply::Status::Failed;
    }

    void noCountsAreAskedForAgainByTheMeter()
    {
        QFETCH(AppTrafficReply::Status, status);
        m_apps->begin(kStarted, {QStringLiteral("wwan0")}, {});
        m_service->answerUnavailable(status);
        QCOMPARE(m_service->requests.size(), 1);
        QCOMPARE(m_apps->status(), status);

        // The first counts that come are still the connection's zero.
        m_apps->ask({});
        QCOMPARE(m_service->requests.size(), 2);
        m_service->answerRows({row(kFirefox, "firefox", 1000, 100)}, kCountingBefore);
        QVERIFY(m_apps->records({}).isEmpty());
        m_apps->ask({});
        m_service->answerRows({row(kFirefox, "firefox", 1300, 150)}, kCountingBefore);
        QCOMPARE(m_apps->records({}), QList<AppUsageRecord>{record("firefox", "firefox", 300, 50)});
    }

private:
    std::unique_ptr<FakeAppTraffic> m_service;
    std::unique_ptr<AppUsage> m_apps;
};

QTEST_GUILESS_MAIN(TestAppUsage)
#include "TestAppUsage.moc"
