// Kills the real kalvine with SIGKILL while it counts a connection, then reads
// what its settings file kept: the balance of the last checkpoint, at most a
// minute behind, in a whole file. The connection is a veth link of a network
// namespace of the test's own, named in the settings as the link to count.
#include "../support/NetNamespace.h"
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Ten kopecks a second: every counted second shows in the balance.
constexpr qint64 kKopecksPerSecond = 10;
constexpr qint64 kStartBalance = 100'00;
// The meter writes the running balance at least this often while counting.
constexpr qint64 kCheckpointSeconds = 60;
// How long the checkpoint may take to show in the file after that minute:
// the meter ticks once a second, and a sanitizer build under load is slow.
constexpr qint64 kCheckpointGraceMs = 10'000;

const QByteArray kLink = "kalv0";

// The settings file the meter starts from, with the given balance lines. It
// holds every key and writes each as the meter does, so a rewrite by the
// meter changes no byte but the balance's. The program slot is not ticked:
// nothing starts with the meter.
QByteArray settings(const QByteArray &roubles, const QByteArray &kopecks)
{
    return "[ostatok]\r\nOstR=" + roubles + "\r\nOstK=" + kopecks + "\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=0\r\nLeft=600\r\nTop=300\r\nLanguage=0\r\nAlt=1\r\nLink="
           + kLink
           + "\r\n\r\n"
             "[tarif]\r\n00:00 - 24:00   360,00=1\r\n\r\n"
             "[files]\r\n/usr/bin/x-www-browser=0\r\n\r\n";
}

const QByteArray kStartFile = settings("100", "00");

struct StoredBalance
{
    QByteArray roubles; // OstR as written
    QByteArray kopecks; // OstK as written
    qint64 value = 0;   // in kopecks
};

// OstR and OstK of the [ostatok] section; nothing when either is missing or
// is not a number of the form the meter writes (OstR signed, "-0" for a
// balance between -1 and 0; OstK two digits).
std::optional<StoredBalance> storedBalance(const QByteArray &file)
{
    StoredBalance balance;
    bool inSection = false;
    bool haveRoubles = false;
    bool haveKopecks = false;
    for (QByteArray line : file.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[')) {
            inSection = line == "[ostatok]";
            continue;
        }
        if (!inSection)
            continue;
        if (line.startsWith("OstR=")) {
            balance.roubles = line.mid(5);
            haveRoubles = true;
        } else if (line.startsWith("OstK=")) {
            balance.kopecks = line.mid(5);
            haveKopecks = true;
        }
    }
    if (!haveRoubles || !haveKopecks || balance.kopecks.size() != 2)
        return std::nullopt;
    const bool negative = balance.roubles.startsWith('-');
    const QByteArray wholeDigits = negative ? balance.roubles.mid(1) : balance.roubles;
    bool wholeOk = false;
    bool partOk = false;
    const qint64 whole = wholeDigits.toLongLong(&wholeOk);
    const qint64 part = balance.kopecks.toLongLong(&partOk);
    if (wholeDigits.isEmpty() || !wholeOk || whole < 0 || !partOk || part < 0)
        return std::nullopt;
    const qint64 magnitude = whole * 100 + part;
    balance.value = negative ? -magnitude : magnitude;
    return balance;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void killAfterAMinuteKeepsTheCheckpointBalance();
    void killBeforeTheFirstCheckpointKeepsTheFile();

private:
    void makeLink();
    void startOnLine();
    void killMeter();
    void checkLogEndsAtConnection();
    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalvine.ini")); }

    QString m_program;
    std::unique_ptr<NetNamespace> m_netns;
    QScopedPointer<QTemporaryDir> m_dir;
    QProcess m_process;
    QElapsedTimer m_sinceStart;      // from just before the meter starts
    QElapsedTimer m_sinceConnection; // from when the test sees the Connection line
    bool m_onLine = false;           // started, and counting a connection
};

void TestCrashSafety::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a network namespace (run the root tests as root, as CI does)");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");
    m_program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    QVERIFY2(QFile::exists(m_program), "build/kalvine is missing");
}

// Runs after every test, failed or not: the meter first, then its namespace.
void TestCrashSafety::cleanup()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    m_netns.reset(); // the veth pair goes with it
    m_dir.reset();
    m_onLine = false;
}

// A veth pair with both ends up inside a new namespace: each end has its
// carrier, so the meter sees a link that is up and running.
void TestCrashSafety::makeLink()
{
    m_netns = std::make_unique<NetNamespace>(QStringLiteral("kalvine-crash"));
    if (!m_netns->isValid()) {
        m_netns.reset();
        QSKIP("cannot make a network namespace here");
    }
    const QString link = QString::fromLatin1(kLink);
    const QString peer = QStringLiteral("kalv1");
    QVERIFY(m_netns->addVethPair(link, peer));
    QVERIFY(m_netns->setLink(link, "up"));
    QVERIFY(m_netns->setLink(peer, "up"));
}

// A copy of the meter in a temporary folder, started inside the namespace on
// Qt's offscreen platform, counting from the start file until it logs the
// connection.
void TestCrashSafety::startOnLine()
{
    makeLink();
    if (!m_netns || QTest::currentTestFailed())
        return;
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QString copy = m_dir->filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::copy(m_program, copy));
    QVERIFY(writeBytes(iniPath(), kStartFile));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_dir->path());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_sinceStart.start();
    QStringList command = m_netns->execCommand({copy});
    m_process.start(command.takeFirst(), command);
    QVERIFY(m_process.waitForStarted());

    // The kernel may take up to a second to mark the carrier; the meter
    // then logs the connection at its next tick.
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_dir->path(), "Connection")
                                  || m_process.state() == QProcess::NotRunning,
                              "no Connection line in kalvine.log", 10000);
    m_sinceConnection.start();
    QCOMPARE(m_process.state(), QProcess::Running);
    QVERIFY(logEndsWith(m_dir->path(), "Connection"));
    m_onLine = true;
}

// SIGKILL to kalvine itself: ip netns exec has exec'd it, so the started
// process is the meter, which its name in /proc confirms.
void TestCrashSafety::killMeter()
{
    const pid_t pid = pid_t(m_process.processId());
    QCOMPARE(readBytes(QStringLiteral("/proc/%1/comm").arg(pid)), QByteArray("kalvine\n"));
    QVERIFY(::kill(pid, SIGKILL) == 0);
    QVERIFY(m_process.waitForFinished(10000));
    QCOMPARE(m_process.exitStatus(), QProcess::CrashExit);
}

// Killed, the meter wrote nothing after the connection: no Disconnection,
// no Unload.
void TestCrashSafety::checkLogEndsAtConnection()
{
    const QList<QByteArray> lines = logLines(m_dir->path());
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(1).endsWith(" - Load\r"));
    QVERIFY(lines.at(2).endsWith(" - Connection\r"));
}

void TestCrashSafety::killAfterAMinuteKeepsTheCheckpointBalance()
{
    startOnLine();
    if (!m_onLine)
        return;

    // The file is whole at every look, and its balance drops once a minute
    // of counting has passed; a drop seen earlier is no reason to stop.
    const qint64 oneMinute = kCheckpointSeconds * 1000;
    qint64 stored = kStartBalance;
    while (m_process.state() == QProcess::Running
           && m_sinceConnection.elapsed() < oneMinute + kCheckpointGraceMs) {
        const QByteArray file = readBytes(iniPath());
        const std::optional<StoredBalance> balance = storedBalance(file);
        QVERIFY2(balance, file.constData());
        stored = balance->value;
        if (m_sinceConnection.elapsed() >= oneMinute && stored < kStartBalance)
            break;
        QTest::qWait(250);
    }
    QCOMPARE(m_process.state(), QProcess::Running);
    killMeter();
    const qint64 ranMs = m_sinceStart.elapsed();
    QVERIFY2(stored < kStartBalance, "no checkpoint in the first minute of the connection");

    const QByteArray file = readBytes(iniPath());
    const std::optional<StoredBalance> balance = storedBalance(file);
    QVERIFY2(balance, file.constData());
    // At least a minute charged...
    QVERIFY2(balance->value <= kStartBalance - kCheckpointSeconds * kKopecksPerSecond,
             file.constData());
    // ...and never more than the seconds that passed since the start, with
    // one for the tick that counts a started second and one to spare.
    const qint64 seconds = (ranMs + 999) / 1000 + 2;
    QVERIFY2(balance->value >= kStartBalance - seconds * kKopecksPerSecond, file.constData());
    // The rest of the file is as it was, byte for byte.
    QCOMPARE(file, settings(balance->roubles, balance->kopecks));
    checkLogEndsAtConnection();
}

void TestCrashSafety::killBeforeTheFirstCheckpointKeepsTheFile()
{
    startOnLine();
    if (!m_onLine)
        return;
    killMeter();
    QVERIFY(m_sinceConnection.elapsed() < kCheckpointSeconds * 1000);
    QCOMPARE(readBytes(iniPath()), kStartFile);
    checkLogEndsAtConnection();
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "TestCrashSafety.moc"
