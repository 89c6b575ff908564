// The portal keys against a fake portal (python3-dbusmock) on a session bus
// of the test's own: the session and the binding it asks for, the
// activations it turns into combinations, and each way the portal can say
// no, be missing or go away. The desktop's own bus is never reached.
#include "platform/PortalHotKeys.h"

#include "../support/FakePortal.h"
#include "../support/PrivateBus.h"

#include <QtTest>

#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;

// -1 in a row stands for an error reply instead of a Response.
FakePortal::Answer answerOf(int code)
{
    return code < 0 ? FakePortal::Answer{0, true} : FakePortal::Answer{uint(code), false};
}

// The meter's own connection to the bus, apart from the fake portal's.
class Client
{
public:
    explicit Client(const QString &address)
        : m_name(QStringLiteral("portal-client-%1").arg(++s_clients))
        , bus(QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~Client() { QDBusConnection::disconnectFromBus(m_name); }

private:
    static inline int s_clients = 0;
    QString m_name;

public:
    QDBusConnection bus;
};

} // namespace

class TestPortalHotKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void bindsAndActivates_data();
    void bindsAndActivates();
    void refused_data();
    void refused();
    void withoutPortal_data();
    void withoutPortal();
    void portalGoingAway_data();
    void portalGoingAway();

private:
    std::unique_ptr<PrivateBus> m_bus;
    QString m_skip;
};

void TestPortalHotKeys::initTestCase()
{
    // Whatever happens below, this process never reaches the desktop's bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kalvine-test-bus");
    m_bus = std::make_unique<PrivateBus>();
    if (!m_bus->installed()) {
        m_skip = m_bus->problem();
        return;
    }
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->problem()));
    m_skip = FakePortal::problem();
}

void TestPortalHotKeys::bindsAndActivates_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("bound");

    QTest::newRow("Russian") << 1
                             << "same session options=CTRL+SHIFT+O:Опции "
                                "disconnect=CTRL+SHIFT+D:Отключиться help=CTRL+SHIFT+H:Справка";
    QTest::newRow("English") << 0
                             << "same session options=CTRL+SHIFT+O:Options "
                                "disconnect=CTRL+SHIFT+D:Disconnect help=CTRL+SHIFT+H:Help";
}

void TestPortalHotKeys::bindsAndActivates()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(int, language);
    QFETCH(QString, bound);

    FakePortal portal(m_bus->address());
    QVERIFY(portal.waitUntilUp());
    Client client(m_bus->address());
    QVERIFY(portal.offerShortcuts(client.bus.baseService(), {}, {}));

    PortalHotKeys keys(client.bus, language);
    QVERIFY(!keys.available());
    QSignalSpy boundSpy(&keys, &PortalHotKeys::bound);
    QVERIFY(boundSpy.wait(kTimeoutMs));
    QVERIFY(keys.available());
    QCOMPARE(keys.failure(), std::nullopt);
    QCOMPARE(portal.bound(), bound);

    // Another program's session and an id of nobody's come first and bring
    // nothing; signals keep their order, so the last one tells all came.
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    QVERIFY(portal.press(QStringLiteral("disconnect"), false));
    QVERIFY(portal.press(QStringLiteral("help")));
    QVERIFY(portal.press(QStringLiteral("nonsense")));
    QVERIFY(portal.press(QStringLiteral("options")));
    QVERIFY(portal.press(QStringLiteral("disconnect")));
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 3, kTimeoutMs);
    QList<HotKeys::Combination> got;
    for (const QList<QVariant> &arguments : pressed)
        got << arguments.at(0).value<HotKeys::Combination>();
    QCOMPARE(got, (QList{HotKeys::Combination::Help, HotKeys::Combination::Options,
                         HotKeys::Combination::Disconnect}));
}

void TestPortalHotKeys::refused_data()
{
    QTest::addColumn<int>("create");
    QTest::addColumn<int>("bind");
    QTest::addColumn<QStringList>("kept");

    const QStringList all{"options", "disconnect", "help"};
    QTest::newRow("session cancelled") << 1 << 0 << all;
    QTest::newRow("session refused otherwise") << 2 << 0 << all;
    QTest::newRow("session refused by an error") << -1 << 0 << all;
    QTest::newRow("binding cancelled by the user") << 0 << 1 << all;
    QTest::newRow("binding refused by an error") << 0 << -1 << all;
    QTest::newRow("no shortcut kept") << 0 << 0 << QStringList();
}

void TestPortalHotKeys::refused()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(int, create);
    QFETCH(int, bind);
    QFETCH(QStringList, kept);

    FakePortal portal(m_bus->address());
    QVERIFY(portal.waitUntilUp());
    Client client(m_bus->address());
    QVERIFY(portal.offerShortcuts(client.bus.baseService(), answerOf(create), answerOf(bind),
                                  kept));

    PortalHotKeys keys(client.bus, 1);
    QSignalSpy bound(&keys, &PortalHotKeys::bound);
    QSignalSpy failed(&keys, &PortalHotKeys::failed);
    QVERIFY(failed.wait(kTimeoutMs));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(keys.failure(), PortalHotKeys::Failure::Refused);
    QVERIFY(!keys.available());
    QCOMPARE(bound.count(), 0);
}

void TestPortalHotKeys::withoutPortal_data()
{
    QTest::addColumn<QString>("portalInterface");
    QTest::addColumn<bool>("bus");

    QTest::newRow("nobody serves the portal") << QString() << true;
    QTest::newRow("a portal without global shortcuts")
        << QStringLiteral("org.freedesktop.portal.Settings") << true;
    QTest::newRow("no session bus") << QString() << false;
}

void TestPortalHotKeys::withoutPortal()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, portalInterface);
    QFETCH(bool, bus);

    std::unique_ptr<FakePortal> portal;
    if (!portalInterface.isEmpty()) {
        portal = std::make_unique<FakePortal>(m_bus->address(), portalInterface);
        QVERIFY(portal->waitUntilUp());
    }
    Client client(bus ? m_bus->address() : QStringLiteral("unix:path=/nonexistent/kalvine-bus"));
    QCOMPARE(client.bus.isConnected(), bus);

    PortalHotKeys keys(client.bus, 0);
    QSignalSpy failed(&keys, &PortalHotKeys::failed);
    QVERIFY(failed.wait(kTimeoutMs));
    QCOMPARE(keys.failure(), PortalHotKeys::Failure::NoPortal);
    QVERIFY(!keys.available());
}

void TestPortalHotKeys::portalGoingAway_data()
{
    QTest::addColumn<bool>("stopPortal");

    QTest::newRow("the portal stops") << true;
    QTest::newRow("the portal closes the session") << false;
}

void TestPortalHotKeys::portalGoingAway()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, stopPortal);

    FakePortal portal(m_bus->address());
    QVERIFY(portal.waitUntilUp());
    Client client(m_bus->address());
    QVERIFY(portal.offerShortcuts(client.bus.baseService(), {}, {}));
    PortalHotKeys keys(client.bus, 1);
    QSignalSpy bound(&keys, &PortalHotKeys::bound);
    QVERIFY(bound.wait(kTimeoutMs));

    QSignalSpy failed(&keys, &PortalHotKeys::failed);
    if (stopPortal)
        portal.stop();
    else
        QVERIFY(portal.closeSession());
    QVERIFY(failed.wait(kTimeoutMs));
    QCOMPARE(keys.failure(), PortalHotKeys::Failure::Gone);
    QVERIFY(!keys.available());
}

QTEST_GUILESS_MAIN(TestPortalHotKeys)
#include "TestPortalHotKeys.moc"
