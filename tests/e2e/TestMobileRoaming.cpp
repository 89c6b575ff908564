// The real meter on a roaming modem: the real ModemManager on a bus of the
// test's own reports a simulated modem registered abroad, while a veth link
// carries a burst of traffic. The connection is priced by the roaming price
// a megabyte: the log's Money line, the balance and the history row hold the
// bytes the meter counted at that price, and the row says it roamed and
// on which network.
#include "../support/FakeClock.h"
#include "../support/ModemManagerOnBus.h"
#include "../support/NetNamespace.h"
#include "../support/RealProgram.h"
#include "../support/SimulatedModem.h"
#include "../support/TestFiles.h"
#include "history/History.h"
#include "platform/MmModems.h"
#include "settings/AppDir.h"
#include "values/MobilePlan.h"
#include "values/Money.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

const QString kLink = QStringLiteral("kalvm0");
const QString kPeer = QStringLiteral("kalvm1");
constexpr int kWait = ModemManagerOnBus::kWait;

// Time costs nothing; a megabyte costs 1,00 at home and 100,00 roaming.
const QByteArray kStartFile = "[ostatok]\r\nOstR=500\r\nOstK=00\r\n\r\n"
                              "[other]\r\nKor=0\r\nLink=kalvm0\r\n\r\n"
                              "[tarif]\r\n00:00 - 24:00   000,00=1\r\n\r\n"
                              "[mobile]\r\nPerMB=1,00\r\nRoamMB=100,00\r\n";
constexpr qint64 kRoamingPerMB = 10000;

} // namespace

class TestMobileRoaming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void roamingBurstIsPricedByTheMegabyte();

private:
    std::unique_ptr<ModemManagerOnBus> m_mm;
    std::unique_ptr<SimulatedModem> m_modem;
    std::unique_ptr<NetNamespace> m_a; // the meter's, with the link
    std::unique_ptr<NetNamespace> m_b; // the far end
    QTemporaryDir m_dir;
    QProcess m_meter;
};

void TestMobileRoaming::initTestCase()
{
    const QString missing = ModemManagerOnBus::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");
    QVERIFY(m_dir.isValid());
}

void TestMobileRoaming::cleanup()
{
    if (m_meter.state() != QProcess::NotRunning) {
        m_meter.kill();
        m_meter.waitForFinished(10000);
    }
    if (m_mm && QTest::currentTestFailed())
        qWarning("ModemManager's log:\n%s", qPrintable(m_mm->log()));
    m_a.reset();
    m_b.reset();
    m_mm.reset();
    m_modem.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("roaming-watch"));
}

void TestMobileRoaming::roamingBurstIsPricedByTheMegabyte()
{
    // A modem registered abroad, as the meter will find it.
    m_mm = std::make_unique<ModemManagerOnBus>();
    QVERIFY2(m_mm->isValid(), qPrintable(m_mm->error()));
    m_modem = std::make_unique<SimulatedModem>(QStringLiteral("roaming"));
    QVERIFY2(m_modem->isListening(), qPrintable(m_modem->error()));
    m_modem->setNetwork(SimulatedModem::Roaming, QStringLiteral("Kalvine Abroad"),
                        QStringLiteral("24491"));
    m_modem->setSignal(20);
    QVERIFY2(m_mm->start(), qPrintable(m_mm->log()));
    MmModems watch(
        QDBusConnection::connectToBus(m_mm->busAddress(), QStringLiteral("roaming-watch")));
    QVERIFY(m_mm->plugIn(QStringLiteral("kalvine-roaming"), *m_modem));
    QTRY_COMPARE_WITH_TIMEOUT(watch.modems().size(), 1, kWait);
    QVERIFY(m_mm->enable(watch.modems().value(0).path));
    QTRY_COMPARE_WITH_TIMEOUT(watch.modems().value(0).registration,
                              Modems::Registration::Roaming, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(watch.modems().value(0).operatorName,
                              QStringLiteral("Kalvine Abroad"), kWait);

    // The counted link, up.
    m_a = std::make_unique<NetNamespace>(QStringLiteral("kalvine-roam-a"));
    m_b = std::make_unique<NetNamespace>(QStringLiteral("kalvine-roam-b"));
    QVERIFY2(m_a->isValid() && m_b->isValid(), qPrintable(m_a->error() + m_b->error()));
    QVERIFY(m_a->linkTo(*m_b, kLink, kPeer, QStringLiteral("198.51.100.13"),
                        QStringLiteral("198.51.100.14")));

    // The meter on the virtual screen, with the test's bus as its system bus.
    const QString copy = m_dir.filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::copy(QStringLiteral(KALVINE_BUILD_DIR "/kalvine"), copy));
    QVERIFY(writeBytes(Settings::settingsPath(m_dir.path()), kStartFile));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_mm->busAddress());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")));
    m_meter.setProcessEnvironment(environment);
    m_meter.setWorkingDirectory(m_dir.path());
    m_meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_meter);
    QStringList command = m_a->execCommand({copy});
    m_meter.start(command.takeFirst(), command);
    QVERIFY(m_meter.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_dir.path(), "Connection"),
                              "no Connection line in kalvine.log", 20000);

    // About 600 kB to a port nobody listens on.
    QStringList burstCommand = m_a->burstCommand(QStringLiteral("198.51.100.14"));
    const Run burst = run(burstCommand.takeFirst(), burstCommand);
    QVERIFY2(burst.rc == 0, burst.out.constData());
    QVERIFY(m_a->setLink(kLink, "down"));
    QTRY_VERIFY2_WITH_TIMEOUT(logLines(m_dir.path()).size() >= 7,
                              "no Disconnection lines in kalvine.log", 20000);

    const FakeClock clock;
    History history(Settings::historyPath(m_dir.path()), clock);
    QVERIFY(history.open());
    const ConnectionRecord row = history.connections().value(0);
    QVERIFY(row.received && row.sent);
    const qint64 bytes = *row.received + *row.sent;
    QVERIFY2(bytes > 600'000, qPrintable(QString::number(bytes)));
    QVERIFY(row.roamed);
    QCOMPARE(row.roamingBytes, bytes);
    QCOMPARE(row.operatorName, QStringLiteral("Kalvine Abroad"));
    // All of it roaming, at 100,00 a megabyte: some 60 roubles, not 60 kopecks.
    const qint64 money = MobileMoney::dataKopecks(kRoamingPerMB, bytes);
    QCOMPARE(row.money, money);
    QCOMPARE(row.balance, 50000 - money);
    const QList<QByteArray> log = logLines(m_dir.path());
    QCOMPARE(QString::fromUtf8(log.value(log.size() - 2)),
             QLatin1String(" Money = ") + Money::moneyText(money) + u'\r');
}

QTEST_GUILESS_MAIN(TestMobileRoaming)
#include "TestMobileRoaming.moc"
