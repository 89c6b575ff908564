// The real meter counts the bytes of its link: a bounded burst of traffic
// over a veth pair between two network namespaces, and the history row of
// the connection holds what the kernel counted on the link, within a few
// per cent.
#include "../support/FakeClock.h"
#include "../support/NetNamespace.h"
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"
#include "history/History.h"
#include "settings/AppDir.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

const QString kLink = QStringLiteral("kalvd0");
const QString kPeer = QStringLiteral("kalvd1");

// Link names kLink, so the meter counts the same veth end whose kernel counters kernelBytes reads.
const QByteArray kStartFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                              "[other]\r\nKor=0\r\nLink=kalvd0\r\n\r\n"
                              "[tarif]\r\n00:00 - 24:00   001,00=1\r\n\r\n";

} // namespace

class TestDataCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void burstOfTrafficReachesTheHistory();

private:
    // What the kernel counted on the link, received and sent together.
    qint64 kernelBytes() const;

    std::unique_ptr<NetNamespace> m_a; // the meter's, with the link
    std::unique_ptr<NetNamespace> m_b; // the far end
    QTemporaryDir m_dir;
    QProcess m_meter;
};

void TestDataCount::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make network namespaces (run the root tests as root, as CI does)");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");
    QVERIFY(m_dir.isValid());
}

// The meter is stopped before its namespaces are removed, and this runs after the test whether it
// passed or failed.
void TestDataCount::cleanup()
{
    if (m_meter.state() != QProcess::NotRunning) {
        m_meter.kill();
        m_meter.waitForFinished(10000);
    }
    m_a.reset();
    m_b.reset();
}

// Runs cat inside the meter's namespace, where the link exists, and adds rx_bytes and tx_bytes
// from sysfs; output that is not a number adds 0.
qint64 TestDataCount::kernelBytes() const
{
    qint64 total = 0;
    for (const char *counter : {"rx_bytes", "tx_bytes"}) {
        const Run read = run(NetNamespace::ipCommand(),
                             {QStringLiteral("netns"), QStringLiteral("exec"), m_a->name(),
                              QStringLiteral("cat"),
                              QStringLiteral("/sys/class/net/%1/statistics/%2")
                                  .arg(kLink, QLatin1String(counter))});
        total += read.out.trimmed().toLongLong();
    }
    return total;
}

void TestDataCount::burstOfTrafficReachesTheHistory()
{
    m_a = std::make_unique<NetNamespace>(QStringLiteral("kalvine-data-a"));
    m_b = std::make_unique<NetNamespace>(QStringLiteral("kalvine-data-b"));
    QVERIFY2(m_a->isValid() && m_b->isValid(), qPrintable(m_a->error() + m_b->error()));
    QVERIFY(m_a->linkTo(*m_b, kLink, kPeer, QStringLiteral("198.51.100.9"),
                        QStringLiteral("198.51.100.10")));

    const QString copy = m_dir.filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::copy(QStringLiteral(KALVINE_BUILD_DIR "/kalvine"), copy));
    QVERIFY(writeBytes(Settings::settingsPath(m_dir.path()), kStartFile));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_meter.setProcessEnvironment(environment);
    m_meter.setWorkingDirectory(m_dir.path());
    m_meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_meter);
    QStringList command = m_a->execCommand({copy});
    m_meter.start(command.takeFirst(), command);
    QVERIFY(m_meter.waitForStarted());
    // Waiting for the Connection line before the baseline reading means the meter's start comes
    // before it.
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_dir.path(), "Connection"),
                              "no Connection line in kalvine.log", 20000);

    // The meter took its start before this reading; what comes between is
    // the link's own chatter, a few hundred bytes.
    const qint64 before = kernelBytes();
    QStringList burstCommand = m_a->burstCommand(QStringLiteral("198.51.100.10"));
    const Run burst = run(burstCommand.takeFirst(), burstCommand);
    QVERIFY2(burst.rc == 0, burst.out.constData());
    // Taking the link down ends the connection, so the meter writes the history row for it.
    QVERIFY(m_a->setLink(kLink, "down"));
    QTRY_VERIFY2_WITH_TIMEOUT(logLines(m_dir.path()).size() >= 7,
                              "no Disconnection lines in kalvine.log", 20000);
    const qint64 moved = kernelBytes() - before;
    // Over 600000 bytes, the few hundred bytes of link chatter stay far inside the 3 per cent
    // margin, which is 18000 bytes at that size.
    QVERIFY2(moved > 600'000, qPrintable(QString::number(moved)));

    const FakeClock clock;
    History history(Settings::historyPath(m_dir.path()), clock);
    QVERIFY(history.open());
    // value(0) rather than at(0): with no rows it returns a default record instead of reading past
    // the end, and the check below then fails.
    const ConnectionRecord row = history.connections().value(0);
    QVERIFY(row.received && row.sent);
    const qint64 counted = *row.received + *row.sent;
    // Integer bounds of plus or minus 3 per cent: with moved = 700000, counted must lie in 679000
    // to 721000.
    QVERIFY2(counted >= moved * 97 / 100 && counted <= moved * 103 / 100,
             qPrintable(QStringLiteral("counted %1, the kernel %2").arg(counted).arg(moved)));
}

QTEST_GUILESS_MAIN(TestDataCount)
#include "TestDataCount.moc"
