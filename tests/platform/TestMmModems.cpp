// MmModems against Debian's real ModemManager in its test mode, on a system
// bus of the test's own, probing a simulated generic modem that answers AT
// commands inside the test: the network it reports is the reference.
#include "../support/ModemManagerOnBus.h"
#include "../support/SimulatedModem.h"
#include "platform/MmModems.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWait = ModemManagerOnBus::kWait;
const QString kProfile = QStringLiteral("kalvine-sim");

// ModemManager's percent for +CSQ's 0..31.
uint percentOf(int csq)
{
    return uint(csq * 100 / 31);
}

} // namespace

class TestMmModems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void modemAppearsWithItsNetwork();
    void roamingBeginsWhileItRuns();
    void modemVanishesAndReturns();
    void serviceRestartingUnderTheClient();
    void withoutModemManager();

private:
    QDBusConnection bus();
    // Gives ModemManager the modem's port, waits until the client sees the
    // modem, enables it and waits until it is registered at home; the modem
    // as the client has it then.
    // A modem that replaces another waits for a path other than the old one.
    Modems::Modem bringUp(MmModems &client, const QString &oldPath = QString());
    static Modems::Modem only(const Modems &client) { return client.modems().value(0); }

    std::unique_ptr<ModemManagerOnBus> m_mm;
    std::unique_ptr<SimulatedModem> m_modem;
    QStringList m_busNames;
};

void TestMmModems::initTestCase()
{
    const QString missing = ModemManagerOnBus::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void TestMmModems::init()
{
    m_mm = std::make_unique<ModemManagerOnBus>();
    QVERIFY2(m_mm->isValid(), qPrintable(m_mm->error()));
    m_modem = std::make_unique<SimulatedModem>(QTest::currentTestFunction());
    QVERIFY2(m_modem->isListening(), qPrintable(m_modem->error()));
    m_modem->setNetwork(SimulatedModem::Home, QStringLiteral("Kalvine Home"),
                        QStringLiteral("25001"), SimulatedModem::EUtran);
    m_modem->setSignal(20);
}

void TestMmModems::cleanup()
{
    for (const QString &name : std::as_const(m_busNames))
        QDBusConnection::disconnectFromBus(name);
    m_busNames.clear();
    if (m_mm && QTest::currentTestFailed())
        qWarning("ModemManager's log:\n%s\nThe modem's commands:\n%s", qPrintable(m_mm->log()),
                 qPrintable(m_modem ? m_modem->commands().join(u'\n') : QString()));
    m_mm.reset();
    m_modem.reset();
}

// The client's own connection to the test's bus, as the program has to the system bus.
QDBusConnection TestMmModems::bus()
{
    m_busNames.append(QStringLiteral("mm-client-%1").arg(m_busNames.size()));
    return QDBusConnection::connectToBus(m_mm->busAddress(), m_busNames.last());
}

Modems::Modem TestMmModems::bringUp(MmModems &client, const QString &oldPath)
{
    if (!m_mm->plugIn(kProfile, *m_modem))
        return {};
    if (!NetworkManagerInNamespace::waitFor(
            [&] { return client.modems().size() == 1 && only(client).path != oldPath; }, kWait))
        return {};
    if (!m_mm->enable(only(client).path))
        return {};
    NetworkManagerInNamespace::waitFor(
        [&] { return only(client).registration == Modems::Registration::Home; }, kWait);
    return only(client);
}

void TestMmModems::modemAppearsWithItsNetwork()
{
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    MmModems client(bus());
    QTRY_VERIFY_WITH_TIMEOUT(client.available(), kWait);
    QCOMPARE(client.modems().size(), 0);

    const Modems::Modem modem = bringUp(client);
    QCOMPARE(modem.registration, Modems::Registration::Home);
    QVERIFY(modem.path.startsWith(QLatin1String("/org/freedesktop/ModemManager1/Modem/")));
    QVERIFY(!modem.deviceIdentifier.isEmpty());
    QCOMPARE(modem.operatorCode, QStringLiteral("25001"));
    QTRY_COMPARE_WITH_TIMEOUT(only(client).operatorName, QStringLiteral("Kalvine Home"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(modems::technologyName(only(client).accessTechnologies),
                              QStringLiteral("LTE"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(only(client).signalQuality, percentOf(20), kWait);
}

void TestMmModems::roamingBeginsWhileItRuns()
{
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    MmModems client(bus());
    const Modems::Modem home = bringUp(client);
    QCOMPARE(home.registration, Modems::Registration::Home);
    QTRY_COMPARE_WITH_TIMEOUT(only(client).operatorName, QStringLiteral("Kalvine Home"), kWait);

    QSignalSpy changed(&client, &Modems::changed);
    m_modem->setNetwork(SimulatedModem::Roaming, QStringLiteral("Kalvine Abroad"),
                        QStringLiteral("24491"), SimulatedModem::Utran);
    m_modem->announce();
    QTRY_COMPARE_WITH_TIMEOUT(only(client).registration, Modems::Registration::Roaming, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(only(client).operatorCode, QStringLiteral("24491"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(only(client).operatorName, QStringLiteral("Kalvine Abroad"), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(modems::technologyName(only(client).accessTechnologies),
                              QStringLiteral("UMTS"), kWait);
    QVERIFY(changed.count() >= 1);
    // The same modem, followed by its signals: it was not dropped and found again.
    QCOMPARE(only(client).path, home.path);
    QCOMPARE(only(client).deviceIdentifier, home.deviceIdentifier);

    // Home again, as when the train crosses the border back.
    m_modem->setNetwork(SimulatedModem::Home, QStringLiteral("Kalvine Home"),
                        QStringLiteral("25001"), SimulatedModem::EUtran);
    m_modem->announce();
    QTRY_COMPARE_WITH_TIMEOUT(only(client).registration, Modems::Registration::Home, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(only(client).operatorCode, QStringLiteral("25001"), kWait);
}

void TestMmModems::modemVanishesAndReturns()
{
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    MmModems client(bus());
    const Modems::Modem first = bringUp(client);
    QCOMPARE(first.registration, Modems::Registration::Home);

    // Its port hangs up, and it is plugged in again. Test mode has no udev
    // to tell of the removal: the same profile set anew drops the old modem
    // and probes the port again, as udev's removal and addition would.
    m_modem->unplug();
    QVERIFY(m_modem->plugIn());
    bool sawNone = false;
    connect(&client, &Modems::changed, this,
            [&] { sawNone = sawNone || client.modems().isEmpty(); });
    const Modems::Modem back = bringUp(client, first.path);
    QVERIFY2(sawNone, "the old modem goes before the new one comes");
    QCOMPARE(back.registration, Modems::Registration::Home);
    QVERIFY2(back.path != first.path, qPrintable(back.path));
    QCOMPARE(back.deviceIdentifier, first.deviceIdentifier);
    const std::optional<Modems::Modem> counted =
        modems::counted(client.modems(), first.path, first.deviceIdentifier);
    QVERIFY(counted);
    QCOMPARE(counted->path, back.path);
}

void TestMmModems::serviceRestartingUnderTheClient()
{
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    MmModems client(bus());
    const Modems::Modem first = bringUp(client);
    QCOMPARE(first.registration, Modems::Registration::Home);
    // The service's last changes (the operator's name, the signal) may still
    // be on their way and be announced; its going is announced once.
    int goneAnnounced = 0;
    const QMetaObject::Connection gone = connect(&client, &Modems::changed, this, [&] {
        goneAnnounced += client.available() ? 0 : 1;
    });

    m_mm->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!client.available(), kWait);
    QCOMPARE(client.modems().size(), 0);
    QCOMPARE(goneAnnounced, 1);
    disconnect(gone);

    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    QTRY_VERIFY_WITH_TIMEOUT(client.available(), kWait);
    const Modems::Modem back = bringUp(client);
    QCOMPARE(back.registration, Modems::Registration::Home);
    QCOMPARE(back.deviceIdentifier, first.deviceIdentifier);
    QCOMPARE(back.operatorCode, QStringLiteral("25001"));

    // The new service's changes are followed as the first one's were.
    m_modem->setNetwork(SimulatedModem::Roaming, QStringLiteral("Kalvine Abroad"),
                        QStringLiteral("24491"));
    m_modem->announce();
    QTRY_COMPARE_WITH_TIMEOUT(only(client).registration, Modems::Registration::Roaming, kWait);
}

void TestMmModems::withoutModemManager()
{
    QDBusConnection connection = bus();
    MmModems client(connection);
    MmModems noBus(QDBusConnection(QStringLiteral("kalvine-no-such-bus")));
    QSignalSpy changed(&client, &Modems::changed);
    QSignalSpy changedNoBus(&noBus, &Modems::changed);
    // The bus answers the client's first call at once, with an error; a
    // call on the same connection answered after it means that error is in.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QVERIFY(connection.call(ping, QDBus::Block, kWait).type() == QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();

    QVERIFY(!client.available());
    QCOMPARE(client.modems().size(), 0);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!noBus.available());
    QCOMPARE(noBus.modems().size(), 0);
    QCOMPARE(changedNoBus.count(), 0);

    // It comes later: the client takes it up.
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    QTRY_VERIFY_WITH_TIMEOUT(client.available(), kWait);
    QCOMPARE(client.modems().size(), 0);
}

QTEST_GUILESS_MAIN(TestMmModems)
#include "TestMmModems.moc"
