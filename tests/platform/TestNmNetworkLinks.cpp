// NmNetworkLinks against Debian's real NetworkManager, run by the test in a
// network namespace on a system bus of the test's own, managing two veth
// links: "Paid" (metered=1) on vA0 and "Home" (no metered setting, so
// NetworkManager guesses "no") on vA1. What nmcli says is the reference.
#include "../support/AskProfiles.h"
#include "../support/NetworkManagerInNamespace.h"
#include "platform/NmNetworkLinks.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Fields in order: the profile's id, its UUID, the index passed to
// NetworkManagerInNamespace::link() for its link, and whether the profile sets metered; kHome
// leaves metering to NetworkManager's guess.
const NetworkManagerInNamespace::Profile kPaid{
    QStringLiteral("Paid"), QStringLiteral("5f0b7d3e-2c1a-4e8b-9d6f-0a1b2c3d4e01"), 0, true};
const NetworkManagerInNamespace::Profile kHome{
    QStringLiteral("Home"), QStringLiteral("5f0b7d3e-2c1a-4e8b-9d6f-0a1b2c3d4e02"), 1, false};

// Milliseconds allowed for every QTRY macro and signal wait in this file.
constexpr int kWait = 20000;

} // namespace

class TestNmNetworkLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsEachProfileUpAndDown();
    void deactivateLeavesTheDeviceDisconnected();
    void profilesAreTheSavedOnes();
    void serviceStartingAfterTheClient();
    void serviceRestartingUnderTheClient();
    void withoutNetworkManager();

private:
    QDBusConnection bus();
    bool up(const NetworkManagerInNamespace::Profile &profile);
    QList<NetworkLinks::Active> activeByNmcli() const;

    std::unique_ptr<NetworkManagerInNamespace> m_nm;
    QString m_busName;
    int m_buses = 0;
};

void TestNmNetworkLinks::initTestCase()
{
    // missing() names whatever the namespace setup lacks; a non-empty answer skips every test of
    // the class instead of failing them.
    const QString missing = NetworkManagerInNamespace::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void TestNmNetworkLinks::init()
{
    // Each test gets its own namespace and bus, so no activation or profile outlives its test; the
    // service is not started here, which lets serviceStartingAfterTheClient build the client
    // first.
    m_nm = std::make_unique<NetworkManagerInNamespace>(2);
    QVERIFY2(m_nm->isValid(), qPrintable(m_nm->error()));
    QVERIFY(m_nm->addProfile(kPaid));
    QVERIFY(m_nm->addProfile(kHome));
}

void TestNmNetworkLinks::cleanup()
{
    // The client's connection is closed before m_nm, whose bus address it used, is destroyed.
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
    m_busName.clear();
    // The service log is printed only for a failed test, where it is the record of what
    // NetworkManager did.
    if (m_nm && QTest::currentTestFailed())
        qWarning("NetworkManager's log:\n%s", qPrintable(m_nm->log()));
    m_nm.reset();
}

// The client's own connection to the test's bus, as the program has to the system bus.
QDBusConnection TestNmNetworkLinks::bus()
{
    // connectToBus returns the existing connection when a name is already in use, so a fresh
    // counter value gives each client a connection of its own; the name is kept for cleanup().
    m_busName = QStringLiteral("nm-client-%1").arg(++m_buses);
    return QDBusConnection::connectToBus(m_nm->busAddress(), m_busName);
}

bool TestNmNetworkLinks::up(const NetworkManagerInNamespace::Profile &profile)
{
    QString out;
    // nmcli connection up waits for the activation to finish, so a true return means the link is
    // up before the client is checked.
    const bool ok = m_nm->nmcli({QStringLiteral("connection"), QStringLiteral("up"), profile.id},
                                &out);
    if (!ok)
        qWarning("nmcli connection up %s: %s", qPrintable(profile.id), qPrintable(out));
    return ok;
}

// The activated connections as nmcli lists them.
QList<NetworkLinks::Active> TestNmNetworkLinks::activeByNmcli() const
{
    QList<NetworkLinks::Active> result;
    QString out;
    // Terse mode prints one colon-separated line per active connection with the six fields asked
    // for, in the order the Active fields take.
    if (!m_nm->nmcli({QStringLiteral("-t"), QStringLiteral("-f"),
                      QStringLiteral("NAME,UUID,TYPE,DEVICE,STATE,ACTIVE-PATH"),
                      QStringLiteral("connection"), QStringLiteral("show"),
                      QStringLiteral("--active")},
                     &out))
        return result;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u':');
        // Lines that do not split into exactly six fields, or whose state is not activated, are
        // left out, matching a client that lists only activated connections.
        if (f.size() != 6 || f.at(4) != QLatin1String("activated"))
            continue;
        QString metered;
        // Metering is read from the device the connection sits on, the fourth field.
        m_nm->nmcli({QStringLiteral("-g"), QStringLiteral("GENERAL.METERED"),
                     QStringLiteral("device"), QStringLiteral("show"), f.at(3)},
                    &metered);
        // "yes" or "yes (guessed)"
        result.append({f.at(0), f.at(1), f.at(2), f.at(3), metered.startsWith(QLatin1String("yes")),
                       f.at(5)});
    }
    return result;
}

void TestNmNetworkLinks::followsEachProfileUpAndDown()
{
    QVERIFY2(m_nm->start(), qPrintable(m_nm->log()));
    NmNetworkLinks links(bus());
    // The client reports available only once it has found the service on its bus.
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);
    QCOMPARE(links.activated().size(), 0);
    QSignalSpy changed(&links, &NetworkLinks::changed);

    QVERIFY(up(kPaid));
    const QList<NetworkLinks::Active> paid = activeByNmcli();
    QCOMPARE(paid.size(), 1);
    // The client learns of the activation through signals, so the comparison is retried until it
    // matches nmcli's view or kWait runs out.
    QTRY_COMPARE_WITH_TIMEOUT(describeActive(links.activated()), describeActive(paid), kWait);
    const NetworkLinks::Active first = links.activated().at(0);
    QCOMPARE(first.id, kPaid.id);
    QCOMPARE(first.uuid, kPaid.uuid);
    QCOMPARE(first.type, QStringLiteral("802-3-ethernet"));
    QCOMPARE(first.interface, NetworkManagerInNamespace::link(kPaid.link));
    QVERIFY2(first.metered, "metered=1 makes the device metered");
    QVERIFY(first.path.startsWith(
        QLatin1String("/org/freedesktop/NetworkManager/ActiveConnection/")));
    // The count is only bounded below, leaving the client free to announce an activation in more
    // than one step.
    QVERIFY(changed.count() >= 1);

    QVERIFY(up(kHome));
    const QList<NetworkLinks::Active> both = activeByNmcli();
    QCOMPARE(both.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(describeActive(links.activated()), describeActive(both), kWait);
    for (const NetworkLinks::Active &c : links.activated()) {
        if (c.id == kHome.id) {
            QCOMPARE(c.interface, NetworkManagerInNamespace::link(kHome.link));
            QVERIFY2(!c.metered, "an Ethernet link is guessed not metered");
        }
    }

    // The deactivation is nmcli's, not the client's, so this checks only that the client follows
    // it.
    QVERIFY(m_nm->nmcli({QStringLiteral("connection"), QStringLiteral("down"), kPaid.id}));
    QTRY_COMPARE_WITH_TIMEOUT(describeActive(links.activated()),
                              describeActive(activeByNmcli()), kWait);
    QCOMPARE(links.activated().size(), 1);
    QCOMPARE(links.activated().at(0).id, kHome.id);
}

void TestNmNetworkLinks::deactivateLeavesTheDeviceDisconnected()
{
    QVERIFY2(m_nm->start(), qPrintable(m_nm->log()));
    QVERIFY(up(kPaid));
    QVERIFY(up(kHome));
    // Both links are up before the client exists, so it must pick them up from its first reading
    // rather than from change signals.
    NmNetworkLinks links(bus());
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 2, kWait);
    QSignalSpy failed(&links, &NetworkLinks::deactivationFailed);

    NetworkLinks::Active paid;
    for (const NetworkLinks::Active &c : links.activated())
        if (c.id == kPaid.id)
            paid = c;
    QCOMPARE(paid.uuid, kPaid.uuid);
    // deactivate() returns at once; its effect is checked on the device as NetworkManager reports
    // it.
    links.deactivate(paid);

    // Disconnected, not merely dropped from the list, with the other device left connected.
    QTRY_COMPARE_WITH_TIMEOUT(m_nm->deviceState(NetworkManagerInNamespace::link(kPaid.link)),
                              QStringLiteral("disconnected"), kWait);
    QCOMPARE(m_nm->deviceState(NetworkManagerInNamespace::link(kHome.link)),
             QStringLiteral("connected"));
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 1, kWait);
    QCOMPARE(links.activated().at(0).id, kHome.id);
    QCOMPARE(failed.count(), 0);
}

void TestNmNetworkLinks::profilesAreTheSavedOnes()
{
    QVERIFY2(m_nm->start(), qPrintable(m_nm->log()));
    NmNetworkLinks links(bus());
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);

    QString out;
    QVERIFY(m_nm->nmcli({QStringLiteral("-t"), QStringLiteral("-f"),
                         QStringLiteral("NAME,UUID,TYPE"), QStringLiteral("connection"),
                         QStringLiteral("show")},
                        &out));
    // Every saved profile is expected, including any NetworkManager made itself, so both lists are
    // sorted instead of assuming an order.
    QStringList expected = out.split(u'\n', Qt::SkipEmptyParts);
    QStringList got;
    for (const NetworkLinks::Profile &p : askProfiles(links))
        got.append(QStringLiteral("%1:%2:%3").arg(p.id, p.uuid, p.type));
    expected.sort();
    got.sort();
    QCOMPARE(got, expected);
    QVERIFY(got.contains(QStringLiteral("Paid:%1:802-3-ethernet").arg(kPaid.uuid)));
    QVERIFY(got.contains(QStringLiteral("Home:%1:802-3-ethernet").arg(kHome.uuid)));
}

void TestNmNetworkLinks::serviceStartingAfterTheClient()
{
    // Made before the service starts: the client must begin unavailable with nothing to list or
    // ask, then find the service when it appears.
    NmNetworkLinks links(bus());
    QSignalSpy changed(&links, &NetworkLinks::changed);
    QVERIFY(!links.available());
    QCOMPARE(links.activated().size(), 0);
    QCOMPARE(askProfiles(links).size(), 0);

    QVERIFY2(m_nm->start(), qPrintable(m_nm->log()));
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);
    QVERIFY(changed.count() >= 1);

    QVERIFY(up(kPaid));
    QTRY_COMPARE_WITH_TIMEOUT(describeActive(links.activated()),
                              describeActive(activeByNmcli()), kWait);
    QCOMPARE(links.activated().size(), 1);
    QVERIFY(links.activated().at(0).metered);
}

void TestNmNetworkLinks::serviceRestartingUnderTheClient()
{
    QVERIFY2(m_nm->start(), qPrintable(m_nm->log()));
    QVERIFY(up(kPaid));
    NmNetworkLinks links(bus());
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 1, kWait);
    QSignalSpy changed(&links, &NetworkLinks::changed);
    // The service's last changes may still be on their way and be
    // announced; its going is announced once.
    int goneAnnounced = 0;
    // Counts changed signals emitted while the client reports the service unavailable.
    const QMetaObject::Connection gone = connect(&links, &NetworkLinks::changed, this, [&] {
        goneAnnounced += links.available() ? 0 : 1;
    });

    m_nm->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!links.available(), kWait);
    QCOMPARE(links.activated().size(), 0);
    QCOMPARE(goneAnnounced, 1);
    // Disconnected before the restart so that announcements made while the new service comes up
    // are not counted.
    disconnect(gone);

    // The link stayed up without the service; the new one takes it up again.
    QVERIFY2(m_nm->start(), qPrintable(m_nm->log()));
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);
    const QList<NetworkLinks::Active> expected = activeByNmcli();
    QCOMPARE(expected.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(describeActive(links.activated()), describeActive(expected), kWait);
    QCOMPARE(links.activated().at(0).uuid, kPaid.uuid);
    QVERIFY(links.activated().at(0).metered);
    // At least the going and the coming back.
    QVERIFY(changed.count() >= 2);

    // The new service's changes are followed as the first one's were.
    QVERIFY(up(kHome));
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 2, kWait);
}

void TestNmNetworkLinks::withoutNetworkManager()
{
    // The service is never started in this test.
    NmNetworkLinks links(bus());
    QSignalSpy failed(&links, &NetworkLinks::deactivationFailed);
    QVERIFY(!links.available());
    QCOMPARE(links.activated().size(), 0);
    QCOMPARE(askProfiles(links).size(), 0);

    // Ending a connection that no one holds is a refusal the user hears of.
    links.deactivate({kPaid.id, kPaid.uuid, QStringLiteral("802-3-ethernet"),
                      QStringLiteral("vA0"), true,
                      QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/1")});
    // QSignalSpy::wait counts only an emission made while it waits, so the refusal must come after
    // deactivate() has returned, not from inside it.
    QVERIFY(failed.wait(kWait));
    QCOMPARE(failed.count(), 1);
    // The signal carries the connection's id first and a non-empty reason second.
    QCOMPARE(failed.at(0).at(0).toString(), kPaid.id);
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QVERIFY(!links.available());
}

// A QCoreApplication is made, giving the event loop that D-Bus replies and QTRY waits need.
QTEST_GUILESS_MAIN(TestNmNetworkLinks)
#include "TestNmNetworkLinks.moc"
