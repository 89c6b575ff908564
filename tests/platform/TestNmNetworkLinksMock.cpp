// NmNetworkLinks against python3-dbusmock's NetworkManager template on a
// system bus of the test's own, for what the real service will not do on
// demand: a modem with its data interface, a VPN over it, a refused
// deactivation, a service that hangs or vanishes. The mock's own log tells
// which calls reached it.
#include "../support/AskProfiles.h"
#include "../support/NetworkManagerInNamespace.h"
#include "platform/NmNetworkLinks.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// kService and kManager are the same string, used once as bus name and once as interface name.
const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// dbusmock's control interface, reached at the root of the mocked service's objects.
const QString kMockPath = QStringLiteral("/org/freedesktop");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
// The ModemManager path and identifier the mock's modem device reports; the Mobile entry is
// expected to carry them back unchanged.
const QString kModemPath = QStringLiteral("/org/freedesktop/ModemManager1/Modem/3");
const QString kModemId = QStringLiteral("8d3f0a5c2b1e4f6a7b9c0d1e2f3a4b5c6d7e8f90");

constexpr int kWait = 20000;
constexpr uint kActivated = 2, kDeactivating = 3;
constexpr uint kMeteredGuessYes = 3, kMeteredNo = 2, kMeteredGuessNo = 4;
constexpr uint kDeviceActivated = 100, kDeviceTypeModem = 8;

using Settings = QMap<QString, QVariantMap>;

// Wrapping in QDBusVariant sends the value as a D-Bus variant, the form the mock's SetProperty and
// AddProperty take for a property value.
QVariant variant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

// The client has read what the service showed it: every answer is in, and
// what it announces from now on comes from the service's changes.
bool settled(const NmNetworkLinks &links)
{
    return links.available() && links.settled();
}

} // namespace

// The mock service and the calls that set its scene, made on a connection
// of the test's own.
class MockNetworkManager
{
public:
    // The control connection is on the client's bus but under its own name, so the test's calls
    // never share a connection with the client.
    MockNetworkManager(const PrivateSystemBus &bus, const QString &python)
        : m_bus(bus)
        , m_python(python)
        , m_control(QDBusConnection::connectToBus(bus.address(), QStringLiteral("mock-control")))
    {
    }

    // Stops the mock before dropping the control connection; freeing the fixed name "mock-control"
    // lets the next test's instance get a new connection.
    ~MockNetworkManager()
    {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("mock-control"));
    }

    bool start()
    {
        // A new QProcess each start, so the mock can be started again after kill() or stop().
        m_process = std::make_unique<QProcess>();
        // The private bus's environment points dbusmock's --system at the test's bus rather than
        // the machine's.
        m_process->setProcessEnvironment(m_bus.environment());
        endWithTest(*m_process);
        m_process->start(m_python, {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                    QStringLiteral("--system"), QStringLiteral("--template"),
                                    QStringLiteral("networkmanager")});
        // Started is not ready: this waits until the service name is registered, checked on the
        // control connection.
        return m_process->waitForStarted(10000)
               && NetworkManagerInNamespace::waitFor([&] {
                      return m_control.interface()->isServiceRegistered(kService).value();
                  });
    }

    // Gone at once, as a crashed service is.
    void kill()
    {
        // Without start() there is nothing to kill.
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(10000);
    }

    void stop()
    {
        if (m_process)
            stopProcess(*m_process);
    }

    // Everything the mock has logged so far: one line a call it received.
    QString log()
    {
        // readAllStandardOutput hands out each byte once, so the log is kept whole in m_log and
        // every call returns all of it.
        if (m_process)
            m_log += QString::fromUtf8(m_process->readAllStandardOutput());
        return m_log;
    }

    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        // Blocks for up to ten seconds; an error reply is warned of and still returned, so callers
        // reading its arguments get empty values.
        const QDBusMessage reply = m_control.call(message, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("%s: %s", qPrintable(method), qPrintable(reply.errorMessage()));
        return reply;
    }

    QString mock(const QString &method, const QVariantList &arguments)
    {
        // The first reply argument as a string, empty when the call failed.
        return call(kMockPath, kMock, method, arguments).arguments().value(0).toString();
    }

    // A saved profile; its settings path.
    QString addProfile(const QString &id, const QString &uuid, const QString &type)
    {
        // The connection section alone, in the a{sa{sv}} form AddConnection takes; Settings is
        // registered with QtDBus in initTestCase for this.
        const Settings settings{
            {QStringLiteral("connection"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("uuid"), uuid},
              {QStringLiteral("type"), type}}}};
        const QDBusMessage reply = call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
                                        QStringLiteral("org.freedesktop.NetworkManager.Settings"),
                                        QStringLiteral("AddConnection"),
                                        {QVariant::fromValue(settings)});
        // Empty when AddConnection failed.
        return reply.arguments().value(0).value<QDBusObjectPath>().path();
    }

    // A device with its data interface and metered state; its path.
    QString addDevice(const QString &name, const QString &interface, const QString &ipInterface,
                      uint metered)
    {
        const QString path = mock(QStringLiteral("AddEthernetDevice"),
                                  {name, interface, int(kDeviceActivated)});
        // The tests below read an active connection's interface from IpInterface and its metering
        // from Metered, so both are set on every device.
        setProperty(path, kDevice, QStringLiteral("IpInterface"), ipInterface);
        call(path, kMock, QStringLiteral("AddProperty"),
             {kDevice, QStringLiteral("Metered"), variant(metered)});
        return path;
    }

    // A connection activated on the devices; its active path.
    QString activate(const QString &profilePath, const QStringList &devices, const QString &name)
    {
        // "/" is the specific object; the connection is added already in the activated state, so
        // no activation steps pass before the client sees it.
        return mock(QStringLiteral("AddActiveConnection"),
                    {devices, profilePath, QStringLiteral("/"), name, kActivated});
    }

    // Sets the property and signals the change, as the service does.
    void setProperty(const QString &path, const QString &interface, const QString &name,
                     const QVariant &value)
    {
        mock(QStringLiteral("SetProperty"), {path, interface, name, variant(value)});
    }

    QDBusConnection control() const { return m_control; }

private:
    const PrivateSystemBus &m_bus;
    QString m_python;
    QDBusConnection m_control;
    std::unique_ptr<QProcess> m_process;
    QString m_log;
};

class TestNmNetworkLinksMock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modemAndEthernet_data();
    void modemAndEthernet();
    void vpnTakesItsDevicesMetering();
    void followsChanges();
    void changesElsewhereAreNotAnnounced();
    void readingAsksTheServiceNothing();
    void deactivationEndsTheConnection();
    void refusedDeactivation_data();
    void refusedDeactivation();
    void profiles();
    void profilesGiveUpOnAHungService();
    void serviceVanishesAndComesBack();
    void serviceAppearsAfterTheClient();
    void withoutService_data();
    void withoutService();

private:
    // The scene most tests start from: "Mobile" (gsm) on a modem whose data
    // interface is wwan0, guessed metered, and "Home" on Ethernet eth0. The
    // modem tells its identifier unless modemId is false.
    void addScene(bool modemId = true);
    QDBusConnection clientBus(const QString &address = QString());

    // The temporary directory and the private bus are made once in initTestCase and shared by
    // every test; m_nm is remade in init().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<MockNetworkManager> m_nm;
    QString m_python;
    QString m_clientName;
    int m_clients = 0;
    // Object paths from the last addScene: the modem and Ethernet devices, the Mobile profile, and
    // the Mobile and Home active connections.
    QString m_modem, m_ethernet, m_mobileProfile, m_mobile, m_home;
};

void TestNmNetworkLinksMock::initTestCase()
{
    // Debian's python3-dbusmock belongs to Debian's python, which another
    // python3 earlier on the PATH may not see.
    for (const QString &candidate :
         {QStringLiteral("/usr/bin/python3"),
          QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        // findExecutable gives an empty string when no python3 is on the PATH.
        if (candidate.isEmpty())
            continue;
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
        // The first interpreter that can import dbusmock is kept.
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0) {
            m_python = candidate;
            break;
        }
    }
    if (m_python.isEmpty())
        QSKIP("python3-dbusmock is not installed (Debian package python3-dbusmock)");
    // Registers the profile-settings map so addProfile can send it as a{sa{sv}}.
    qDBusRegisterMetaType<Settings>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_bus = std::make_unique<PrivateSystemBus>(m_dir->path());
    // Without a private bus the whole class is skipped, as without dbusmock.
    if (!m_bus->isValid())
        QSKIP(qPrintable(m_bus->error()));
}

void TestNmNetworkLinksMock::init()
{
    // A new mock object per test on the shared bus; each test starts the service itself, or not at
    // all.
    m_nm = std::make_unique<MockNetworkManager>(*m_bus, m_python);
}

void TestNmNetworkLinksMock::cleanup()
{
    // The client's connection is closed before the mock goes, and its name cleared so a later
    // cleanup cannot close a connection it did not make.
    if (!m_clientName.isEmpty())
        QDBusConnection::disconnectFromBus(m_clientName);
    m_clientName.clear();
    m_nm.reset();
}

QDBusConnection TestNmNetworkLinksMock::clientBus(const QString &address)
{
    m_clientName = QStringLiteral("client-%1").arg(++m_clients);
    // An explicit address lets withoutService point the client at a bus with no NetworkManager on
    // it, or at no bus.
    return QDBusConnection::connectToBus(address.isEmpty() ? m_bus->address() : address,
                                         m_clientName);
}

void TestNmNetworkLinksMock::addScene(bool modemId)
{
    m_modem = m_nm->addDevice(QStringLiteral("modem0"), QStringLiteral("cdc-wdm0"),
                              QStringLiteral("wwan0"), kMeteredGuessYes);
    // Only the Mobile entry, on this modem-type device, is expected to carry the modem's path and
    // identifier.
    m_nm->setProperty(m_modem, kDevice, QStringLiteral("DeviceType"), kDeviceTypeModem);
    // The modem as ModemManager knows it: its path and its identifier.
    m_nm->call(m_modem, kMock, QStringLiteral("AddProperty"),
               {kDevice, QStringLiteral("Udi"), variant(kModemPath)});
    // Left out, the Modem interface has no DeviceId, and the Mobile entry is expected with an
    // empty identifier.
    if (modemId)
        m_nm->call(m_modem, kMock, QStringLiteral("AddProperty"),
                   {QStringLiteral("org.freedesktop.NetworkManager.Device.Modem"),
                    QStringLiteral("DeviceId"), variant(kModemId)});
    // A wired device leaves IpInterface empty until it has an IP interface
    // of its own: Interface stands in.
    m_ethernet = m_nm->addDevice(QStringLiteral("eth0"), QStringLiteral("eth0"), QString(),
                                 kMeteredGuessNo);
    m_mobileProfile = m_nm->addProfile(QStringLiteral("Mobile"),
                                       QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a01"),
                                       QStringLiteral("gsm"));
    const QString home = m_nm->addProfile(QStringLiteral("Home"),
                                          QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a02"),
                                          QStringLiteral("802-3-ethernet"));
    // Each profile is activated on one device; the active paths are kept so tests find entries by
    // path rather than by id.
    m_mobile = m_nm->activate(m_mobileProfile, {m_modem}, QStringLiteral("mobile"));
    m_home = m_nm->activate(home, {m_ethernet}, QStringLiteral("home"));
    QVERIFY(!m_mobile.isEmpty());
    QVERIFY(!m_home.isEmpty());
}

void TestNmNetworkLinksMock::modemAndEthernet_data()
{
    QTest::addColumn<bool>("modemId");

    QTest::newRow("the modem tells its identifier") << true;
    // The service refuses the modem's own interface: the link is counted all
    // the same, by its path alone.
    QTest::newRow("the modem's identifier cannot be read") << false;
}

void TestNmNetworkLinksMock::modemAndEthernet()
{
    QFETCH(bool, modemId);
    QVERIFY(m_nm->start());
    addScene(modemId);
    NmNetworkLinks links(clientBus());
    // Each announcement shows the modem whole: a modem announced first
    // without its identifier and then with it would change the counted link
    // twice.
    QStringList announced;
    connect(&links, &NetworkLinks::changed, this,
            [&] { announced.append(describeActive(links.activated())); });
    // settled, not just available, so every initial answer is in before the announcements are
    // checked.
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);

    // Fields run id, uuid, type, interface, metered, active path, modem path, modem identifier;
    // Home carries no modem fields.
    const QList<NetworkLinks::Active> expected{
        {QStringLiteral("Mobile"), QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a01"),
         QStringLiteral("gsm"), QStringLiteral("wwan0"), true, m_mobile, kModemPath,
         modemId ? kModemId : QString()},
        {QStringLiteral("Home"), QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a02"),
         QStringLiteral("802-3-ethernet"), QStringLiteral("eth0"), false, m_home}};
    QCOMPARE(describeActive(links.activated()), describeActive(expected));
    const QString mobile = describeActive({expected.at(0)});
    const QString home = describeActive({expected.at(1)});
    // Allowed: nothing, either link alone, or both; a Mobile entry lacking its identifier while
    // one is expected matches none of these and fails.
    for (const QString &state : std::as_const(announced))
        QVERIFY2(state.isEmpty() || state == mobile || state == home
                     || state == describeActive(expected),
                 qPrintable(state));
}

void TestNmNetworkLinksMock::vpnTakesItsDevicesMetering()
{
    QVERIFY(m_nm->start());
    addScene();
    const QString vpnProfile = m_nm->addProfile(
        QStringLiteral("Office"), QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a03"),
        QStringLiteral("vpn"));
    // The VPN is activated on the modem device, so it is expected to take that device's data
    // interface and metering.
    const QString vpn = m_nm->activate(vpnProfile, {m_modem}, QStringLiteral("vpn"));
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    // Mobile, Home and Office.
    QCOMPARE(links.activated().size(), 3);

    NetworkLinks::Active office;
    for (const NetworkLinks::Active &c : links.activated())
        if (c.path == vpn)
            office = c;
    QCOMPARE(office.id, QStringLiteral("Office"));
    QCOMPARE(office.type, QStringLiteral("vpn"));
    QCOMPARE(office.interface, QStringLiteral("wwan0"));
    QVERIFY2(office.metered, "a VPN over a metered modem is metered");
}

void TestNmNetworkLinksMock::followsChanges()
{
    QVERIFY(m_nm->start());
    addScene();
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    QCOMPARE(links.activated().size(), 2);
    QSignalSpy changed(&links, &NetworkLinks::changed);
    // Finds the Mobile entry by path on each call, giving an empty Active when it is absent.
    const auto mobile = [&] {
        for (const NetworkLinks::Active &c : links.activated())
            if (c.path == m_mobile)
                return c;
        return NetworkLinks::Active{};
    };

    m_nm->setProperty(m_modem, kDevice, QStringLiteral("Metered"), kMeteredNo);
    QTRY_VERIFY_WITH_TIMEOUT(!mobile().metered, kWait);
    // Exactly one announcement per change that alters activated().
    QCOMPARE(changed.count(), 1);

    m_nm->setProperty(m_modem, kDevice, QStringLiteral("IpInterface"), QStringLiteral("ppp0"));
    QTRY_COMPARE_WITH_TIMEOUT(mobile().interface, QStringLiteral("ppp0"), kWait);
    QCOMPARE(changed.count(), 2);

    // Deactivating is no longer activated, though the service still lists it.
    m_nm->setProperty(m_mobile, kActive, QStringLiteral("State"), kDeactivating);
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 1, kWait);
    QCOMPARE(links.activated().at(0).path, m_home);
    QCOMPARE(changed.count(), 3);

    // Back to activated, it reappears with ppp0, read from the device as it now is.
    m_nm->setProperty(m_mobile, kActive, QStringLiteral("State"), kActivated);
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 2, kWait);
    QCOMPARE(mobile().interface, QStringLiteral("ppp0"));
    QCOMPARE(changed.count(), 4);
}

void TestNmNetworkLinksMock::changesElsewhereAreNotAnnounced()
{
    QVERIFY(m_nm->start());
    addScene();
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    QCOMPARE(links.activated().size(), 2);
    QSignalSpy changed(&links, &NetworkLinks::changed);

    // Changes that leave activated() as it is: the global state, a device's
    // driver, and the metered state set to what it was.
    m_nm->mock(QStringLiteral("SetGlobalConnectionState"), {uint(60)});
    m_nm->setProperty(m_modem, kDevice, QStringLiteral("Driver"), QStringLiteral("qmi_wwan"));
    m_nm->setProperty(m_ethernet, kDevice, QStringLiteral("Metered"), kMeteredGuessNo);
    // Then one that changes it: the signals come in order, so once this one
    // is announced the ones before have been handled.
    m_nm->setProperty(m_ethernet, kDevice, QStringLiteral("IpInterface"), QStringLiteral("eth9"));
    // The four signals reach the client in order, so one wait suffices for all of them.
    QVERIFY(changed.wait(kWait));
    // Only the IpInterface change counts, so the three before it produced no announcement.
    QCOMPARE(changed.count(), 1);
}

void TestNmNetworkLinksMock::readingAsksTheServiceNothing()
{
    QVERIFY(m_nm->start());
    addScene();
    QDBusConnection bus = clientBus();
    NmNetworkLinks links(bus);
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    QCOMPARE(links.activated().size(), 2);
    // A call on the client's own connection reaches the mock after anything
    // the client sent before it; once it is in the log, so is all that.
    int fences = 0;
    // GetPermissions serves as a marker, since nothing else in the test calls it.
    const auto fence = [&] {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kManagerPath, kManager, QStringLiteral("GetPermissions"));
        ++fences;
        return bus.call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage
               && NetworkManagerInNamespace::waitFor([&] {
                      // Waits until the mock has logged as many GetPermissions calls as fences
                      // sent, so its output has caught up.
                      return m_nm->log().count(QLatin1String("GetPermissions")) == fences;
                  });
    };
    QVERIFY(fence());
    // The log so far, first fence included; only what comes after is checked.
    const qsizetype before = m_nm->log().size();

    // A quarter of an hour of the meter's ticks.
    for (int tick = 0; tick < 1000; ++tick) {
        QCOMPARE(links.activated().size(), 2);
        QVERIFY(links.available());
        // Lets the client handle anything queued, so any call it would send on a timer or signal
        // is sent within the loop.
        QCoreApplication::processEvents();
    }
    QVERIFY(fence());
    const QStringList calls = m_nm->log().mid(before).split(u'\n', Qt::SkipEmptyParts);
    // The one line expected is the second fence itself: reading activated() and available() sent
    // nothing to the service.
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls.at(0).endsWith(QLatin1String("GetPermissions")));
}

void TestNmNetworkLinksMock::deactivationEndsTheConnection()
{
    QVERIFY(m_nm->start());
    addScene();
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    QCOMPARE(links.activated().size(), 2);
    QSignalSpy changed(&links, &NetworkLinks::changed);
    QSignalSpy failed(&links, &NetworkLinks::deactivationFailed);

    for (const NetworkLinks::Active &c : links.activated())
        if (c.path == m_mobile)
            links.deactivate(c);
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 1, kWait);
    QCOMPARE(links.activated().at(0).path, m_home);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(failed.count(), 0);
    // dbusmock logs each call with its arguments, so this shows the call carried the Mobile active
    // path.
    QVERIFY(m_nm->log().contains(QStringLiteral("DeactivateConnection \"%1\"").arg(m_mobile)));
}

void TestNmNetworkLinksMock::refusedDeactivation_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");

    // The message column is Python source placed into the raising code, which is why it carries
    // its own quotes.
    QTest::newRow("not authorized")
        << QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied")
        << QStringLiteral("'Not authorized to deactivate connections'")
        << QStringLiteral("not authorized");
    // The message names the path the call carried.
    QTest::newRow("any other error")
        << QStringLiteral("org.freedesktop.NetworkManager.ConnectionNotActive")
        << QStringLiteral("'The connection ' + args[0] + ' is not active'")
        << QStringLiteral("The connection PATH is not active");
}

void TestNmNetworkLinksMock::refusedDeactivation()
{
    QFETCH(QString, error);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QVERIFY(m_nm->start());
    addScene();
    // Replaces DeactivateConnection with one taking an object path, returning nothing and raising
    // the row's error on every call.
    m_nm->call(kManagerPath, kMock, QStringLiteral("AddMethod"),
               {kManager, QStringLiteral("DeactivateConnection"), QStringLiteral("o"), QString(),
                QStringLiteral("raise dbus.exceptions.DBusException(%1, name='%2')")
                    .arg(message, error)});
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    QCOMPARE(links.activated().size(), 2);
    const QList<NetworkLinks::Active> before = links.activated();
    QSignalSpy changed(&links, &NetworkLinks::changed);
    QSignalSpy failed(&links, &NetworkLinks::deactivationFailed);

    NetworkLinks::Active mobile;
    for (const NetworkLinks::Active &c : before)
        if (c.path == m_mobile)
            mobile = c;
    links.deactivate(mobile);
    QVERIFY(failed.wait(kWait));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Mobile"));
    // For PermissionDenied the expected reason is the client's own "not authorized", not the
    // service's wording; any other error passes the service's message on, here "The connection "
    // followed by m_mobile and " is not active".
    QCOMPARE(failed.at(0).at(1).toString(), reason.replace(QLatin1String("PATH"), m_mobile));
    // A refusal changes nothing: the same list and no changed signal.
    QCOMPARE(describeActive(links.activated()), describeActive(before));
    QCOMPARE(changed.count(), 0);
}

void TestNmNetworkLinksMock::profiles()
{
    QVERIFY(m_nm->start());
    addScene();
    // A name with a semicolon and a space, expected back unaltered.
    m_nm->addProfile(QStringLiteral("Hotel; 2nd floor"),
                     QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a04"),
                     QStringLiteral("802-11-wireless"));
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);

    const QList<NetworkLinks::Profile> expected{
        {QStringLiteral("Mobile"), QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a01"),
         QStringLiteral("gsm")},
        {QStringLiteral("Home"), QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a02"),
         QStringLiteral("802-3-ethernet")},
        {QStringLiteral("Hotel; 2nd floor"), QStringLiteral("3c8a7e52-9b41-4d0e-8f6a-5d2e1c0b9a04"),
         QStringLiteral("802-11-wireless")}};
    // List equality is ordered, so the expected order is the order the profiles were added.
    QVERIFY(askProfiles(links) == expected);
}

void TestNmNetworkLinksMock::profilesGiveUpOnAHungService()
{
    QVERIFY(m_nm->start());
    addScene();
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);
    // The mock answers one call at a time: while one profile hangs, the
    // others wait behind it.
    m_nm->call(m_mobileProfile, kMock, QStringLiteral("AddMethod"),
               {QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
                QStringLiteral("GetSettings"), QString(), QStringLiteral("a{sa{sv}}"),
                QStringLiteral("import time; time.sleep(8)")});

    // Asking waits for nothing: the answer comes by the signal, without
    // the hung profile once its call has timed out.
    QSignalSpy ready(&links, &NetworkLinks::profilesReady);
    links.requestProfiles();
    // Nothing has arrived by the time requestProfiles() returns.
    QCOMPARE(ready.count(), 0);
    QVERIFY(ready.wait(kWait));
    // The first emission's first argument; Mobile's call timed out, so it must be absent while the
    // others may be there.
    const auto got = ready.first().first().value<QList<NetworkLinks::Profile>>();
    for (const NetworkLinks::Profile &p : got)
        QVERIFY(p.id != QLatin1String("Mobile"));
}

void TestNmNetworkLinksMock::serviceVanishesAndComesBack()
{
    QVERIFY(m_nm->start());
    addScene();
    NmNetworkLinks links(clientBus());
    QTRY_VERIFY_WITH_TIMEOUT(settled(links), kWait);
    QCOMPARE(links.activated().size(), 2);
    QSignalSpy changed(&links, &NetworkLinks::changed);

    // One change announces the going, with the list emptied and no profiles to give.
    m_nm->kill();
    QVERIFY(changed.wait(kWait));
    QVERIFY(!links.available());
    QCOMPARE(links.activated().size(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(askProfiles(links).size(), 0);

    // The restarted mock has none of the old scene, so nothing is active until addScene builds it
    // again under new paths.
    QVERIFY(m_nm->start());
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);
    QCOMPARE(links.activated().size(), 0);
    addScene();
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 2, kWait);
}

void TestNmNetworkLinksMock::serviceAppearsAfterTheClient()
{
    NmNetworkLinks links(clientBus());
    QSignalSpy changed(&links, &NetworkLinks::changed);
    QVERIFY(!links.available());

    QVERIFY(m_nm->start());
    QTRY_VERIFY_WITH_TIMEOUT(links.available(), kWait);
    // Exactly one announcement when the empty service appears.
    QCOMPARE(changed.count(), 1);
    addScene();
    QTRY_COMPARE_WITH_TIMEOUT(links.activated().size(), 2, kWait);
}

void TestNmNetworkLinksMock::withoutService_data()
{
    QTest::addColumn<QString>("address");

    // The test's own bus, with no mock started on it.
    QTest::newRow("no NetworkManager on the bus") << m_bus->address();
    // An address no bus listens on, so the client's connection itself fails.
    QTest::newRow("no bus") << QStringLiteral("unix:path=/nonexistent/kalvine/sysbus");
}

void TestNmNetworkLinksMock::withoutService()
{
    QFETCH(QString, address);
    NmNetworkLinks links(clientBus(address));
    QSignalSpy failed(&links, &NetworkLinks::deactivationFailed);
    QVERIFY(!links.available());
    QCOMPARE(links.activated().size(), 0);
    QCOMPARE(askProfiles(links).size(), 0);

    // Asked to end a connection all the same, it says that it could not.
    links.deactivate({QStringLiteral("Mobile"), QString(), QStringLiteral("gsm"),
                      QStringLiteral("wwan0"), true,
                      kManagerPath + QStringLiteral("/ActiveConnection/1")});
    // As with any QSignalSpy::wait, this passes only if the refusal arrives after deactivate() has
    // returned.
    QVERIFY(failed.wait(kWait));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Mobile"));
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
    QVERIFY(!links.available());
}

QTEST_GUILESS_MAIN(TestNmNetworkLinksMock)
#include "TestNmNetworkLinksMock.moc"
