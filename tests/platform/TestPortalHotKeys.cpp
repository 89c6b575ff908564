// The portal keys against a fake portal (python3-dbusmock) on a session bus
// of the test's own: the app id, the session and the binding it asks for,
// the activations it turns into combinations, keys the user binds anew, a
// stop and a new start, and each way the portal can say no, be missing or
// go away. The desktop's own bus is never reached. (TestKdeShortcuts runs
// the keys against the real KDE portal.)
#include "platform/PortalHotKeys.h"

#include "../support/FakePortal.h"
#include "../support/PrivateBus.h"

#include <QtTest>

#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;
const QString kAppId = QStringLiteral("io.github.kalvine.kalvine");

const QString kRussian = QStringLiteral(" options=CTRL+SHIFT+O:Опции disconnect=CTRL+SHIFT+D:Отключиться"
                                        " help=CTRL+SHIFT+H:Справка");
const QString kEnglish = QStringLiteral(" options=CTRL+SHIFT+O:Options disconnect=CTRL+SHIFT+D:Disconnect"
                                        " help=CTRL+SHIFT+H:Help");

QList<HotKeys::Combination> combinationsOf(const QSignalSpy &pressed)
{
    QList<HotKeys::Combination> got;
    for (const QList<QVariant> &arguments : pressed)
        got << arguments.at(0).value<HotKeys::Combination>();
    return got;
}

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

Q_DECLARE_METATYPE(FakePortal::Registry)

class TestPortalHotKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void bindsAndActivates_data();
    void bindsAndActivates();
    void stopsAndStartsAgain_data();
    void stopsAndStartsAgain();
    void keysBoundAnewByTheUser();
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

// The shortcuts go with the session and with the binding; the app id goes
// first where the portal has a registry, and its refusal stops nothing.
void TestPortalHotKeys::bindsAndActivates_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<FakePortal::Registry>("registry");
    QTest::addColumn<QStringList>("log");

    const QString create = QStringLiteral("create");
    const QString bind = QStringLiteral("bind same session");
    const QString registered = QStringLiteral("register ") + kAppId;
    QTest::newRow("Russian, a portal without the registry")
        << 1 << kAppId << FakePortal::Registry::Missing
        << QStringList{create + kRussian, bind + kRussian};
    QTest::newRow("English, the registry takes the id")
        << 0 << kAppId << FakePortal::Registry::Takes
        << QStringList{registered, create + kEnglish, bind + kEnglish};
    QTest::newRow("the registry refuses the id")
        << 1 << kAppId << FakePortal::Registry::Errs
        << QStringList{registered, create + kRussian, bind + kRussian};
    QTest::newRow("no app id to register")
        << 0 << QString() << FakePortal::Registry::Takes
        << QStringList{create + kEnglish, bind + kEnglish};
}

void TestPortalHotKeys::bindsAndActivates()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(int, language);
    QFETCH(QString, appId);
    QFETCH(FakePortal::Registry, registry);
    QFETCH(QStringList, log);

    FakePortal portal(m_bus->address());
    QVERIFY(portal.waitUntilUp());
    Client client(m_bus->address());
    QVERIFY(portal.offerShortcuts(client.bus.baseService(), {}, {}, {"options", "disconnect", "help"},
                                  registry));

    PortalHotKeys keys(client.bus, appId);
    QSignalSpy boundSpy(&keys, &PortalHotKeys::bound);
    keys.start(language);
    QVERIFY(!keys.available());
    QVERIFY(boundSpy.wait(kTimeoutMs));
    QVERIFY(keys.available());
    QCOMPARE(keys.failure(), std::nullopt);
    QCOMPARE(portal.log(), log);
    QCOMPARE(keys.trigger(HotKeys::Combination::Disconnect), QStringLiteral("CTRL+SHIFT+D"));

    // Another program's session and an id of nobody's come first and bring
    // nothing; signals keep their order, so the last one tells all came.
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    QVERIFY(portal.press(QStringLiteral("disconnect"), false));
    QVERIFY(portal.press(QStringLiteral("help")));
    QVERIFY(portal.press(QStringLiteral("nonsense")));
    QVERIFY(portal.press(QStringLiteral("options")));
    QVERIFY(portal.press(QStringLiteral("disconnect")));
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 3, kTimeoutMs);
    QCOMPARE(combinationsOf(pressed), (QList{HotKeys::Combination::Help, HotKeys::Combination::Options,
                                             HotKeys::Combination::Disconnect}));
}

// Keys turned off close the session, so the desktop frees the combinations;
// turned on again they bind anew in a new session, and the app id, which the
// registry takes once a connection, is not sent again. A stop that comes
// before the portal has named the session closes it once it is named, and
// the new start waits for that.
void TestPortalHotKeys::stopsAndStartsAgain_data()
{
    QTest::addColumn<bool>("stopWhileCreating");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QStringList>("atStop");

    const QString create = QStringLiteral("create") + kEnglish;
    const QString bind = QStringLiteral("bind same session") + kEnglish;
    QTest::newRow("stopped once bound")
        << false << kAppId
        << QStringList{QStringLiteral("register ") + kAppId, create, bind, "close"};
    // Without an id to register, start() asks for the session at once.
    QTest::newRow("stopped while the session is created")
        << true << QString() << QStringList{create, "close"};
}

void TestPortalHotKeys::stopsAndStartsAgain()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, stopWhileCreating);
    QFETCH(QString, appId);
    QFETCH(QStringList, atStop);

    FakePortal portal(m_bus->address());
    QVERIFY(portal.waitUntilUp());
    Client client(m_bus->address());
    QVERIFY(portal.offerShortcuts(client.bus.baseService(), {}, {}, {"options", "disconnect", "help"},
                                  FakePortal::Registry::Takes));
    PortalHotKeys keys(client.bus, appId);
    QSignalSpy bound(&keys, &PortalHotKeys::bound);
    QSignalSpy failed(&keys, &PortalHotKeys::failed);
    QSignalSpy pressed(&keys, &HotKeys::pressed);

    keys.start(0);
    if (!stopWhileCreating)
        QVERIFY(bound.wait(kTimeoutMs));
    keys.stop();
    QVERIFY(!keys.available());
    QTRY_COMPARE_WITH_TIMEOUT(portal.log(), atStop, kTimeoutMs);
    QCOMPARE(keys.failure(), std::nullopt);
    QCOMPARE(bound.count(), stopWhileCreating ? 0 : 1);
    QVERIFY(portal.press(QStringLiteral("help")));

    keys.start(0);
    QTRY_COMPARE_WITH_TIMEOUT(bound.count(), stopWhileCreating ? 1 : 2, kTimeoutMs);
    QVERIFY(keys.available());
    const QStringList again{QStringLiteral("create") + kEnglish,
                            QStringLiteral("bind same session") + kEnglish};
    QCOMPARE(portal.log(), atStop + again);
    // The press while stopped brought nothing; this one does.
    QVERIFY(portal.press(QStringLiteral("options")));
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 1, kTimeoutMs);
    QCOMPARE(combinationsOf(pressed), QList{HotKeys::Combination::Options});
    QCOMPARE(failed.count(), 0);
}

// The user binds other keys to the shortcuts in the desktop's settings: the
// keys now described are the new ones, and the ids run the same commands.
void TestPortalHotKeys::keysBoundAnewByTheUser()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));

    FakePortal portal(m_bus->address());
    QVERIFY(portal.waitUntilUp());
    Client client(m_bus->address());
    QVERIFY(portal.offerShortcuts(client.bus.baseService(), {}, {}));
    PortalHotKeys keys(client.bus, kAppId);
    QSignalSpy bound(&keys, &PortalHotKeys::bound);
    keys.start(1);
    QVERIFY(bound.wait(kTimeoutMs));
    QCOMPARE(keys.trigger(HotKeys::Combination::Options), QStringLiteral("CTRL+SHIFT+O"));

    QSignalSpy changed(&keys, &PortalHotKeys::triggersChanged);
    QSignalSpy pressed(&keys, &HotKeys::pressed);
    // Another program's change first: ours follow it, so one signal is ours.
    QVERIFY(portal.change({"options", "Meta+X"}, false));
    QVERIFY(portal.change({"options", "Meta+O", "help", "F1"}));
    QVERIFY(changed.wait(kTimeoutMs));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(keys.trigger(HotKeys::Combination::Options), QStringLiteral("Meta+O"));
    QCOMPARE(keys.trigger(HotKeys::Combination::Help), QStringLiteral("F1"));
    QCOMPARE(keys.trigger(HotKeys::Combination::Disconnect), QString());
    QVERIFY(keys.available());

    QVERIFY(portal.press(QStringLiteral("help")));
    QVERIFY(portal.press(QStringLiteral("options")));
    QTRY_COMPARE_WITH_TIMEOUT(pressed.count(), 2, kTimeoutMs);
    QCOMPARE(combinationsOf(pressed), (QList{HotKeys::Combination::Help, HotKeys::Combination::Options}));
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

    PortalHotKeys keys(client.bus, kAppId);
    QSignalSpy bound(&keys, &PortalHotKeys::bound);
    QSignalSpy failed(&keys, &PortalHotKeys::failed);
    keys.start(1);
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

    PortalHotKeys keys(client.bus, kAppId);
    QSignalSpy failed(&keys, &PortalHotKeys::failed);
    keys.start(0);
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
    PortalHotKeys keys(client.bus, kAppId);
    QSignalSpy bound(&keys, &PortalHotKeys::bound);
    keys.start(1);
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
