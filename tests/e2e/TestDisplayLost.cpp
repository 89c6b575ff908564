// The X server of the real kalvine killed while it counts a connection: Qt
// ends the program through exit(), and the meter books the connection as an
// exit does, to the second the display went (within one tick): the row ended
// by "exit", the balance in kalvine.ini, the log's Unload. The connection is
// a veth link of a network namespace of the test's own; the display an Xvfb
// the test starts and kills.
#include "../support/NetNamespace.h"
#include "../support/RealProgram.h"
#include "../support/StoredFiles.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Ten kopecks a second: every counted second shows in the balance.
constexpr qint64 kKopecksPerSecond = 10;
constexpr qint64 kStartBalance = 100'00;
// Seconds on line before the display goes: short of the first checkpoint
// after the start, so only the exit's own booking can hold them.
constexpr int kOnLineSeconds = 8;

const QByteArray kLink = "kalv2";

const QByteArray kStartFile = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                              "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                              "[other]\r\nKor=0\r\nLeft=600\r\nTop=300\r\nLanguage=0\r\nAlt=0\r\n"
                              "Link=kalv2\r\n\r\n"
                              "[tarif]\r\n00:00 - 24:00   360,00=1\r\n\r\n"
                              "[files]\r\n/usr/bin/x-www-browser=0\r\n\r\n";

} // namespace

class TestDisplayLost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void killedDisplayBooksTheConnection();

private:
    bool startDisplay();

    QString m_program;
    QString m_display;
    QProcess m_xvfb;
    QProcess m_meter;
    std::unique_ptr<NetNamespace> m_netns;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDisplayLost::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make a network namespace (run the root tests as root, as CI does)");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (Debian package iproute2)");
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is missing (Debian package xvfb)");
    m_program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    QVERIFY2(QFile::exists(m_program), "build/kalvine is missing");
}

void TestDisplayLost::cleanup()
{
    for (QProcess *process : {&m_meter, &m_xvfb}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    m_netns.reset();
    m_dir.reset();
}

// An Xvfb of the test's own on the first free display from :71 on.
bool TestDisplayLost::startDisplay()
{
    endWithTheTest(m_xvfb);
    for (int number = 71; number < 90; ++number) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        m_display = QStringLiteral(":%1").arg(number);
        m_xvfb.start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1024x768x24")});
        if (!m_xvfb.waitForStarted())
            return false;
        QElapsedTimer watch;
        watch.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        while (!QFile::exists(socket) && m_xvfb.state() == QProcess::Running
               && watch.elapsed() < 10000)
            QTest::qWait(50);
        if (QFile::exists(socket))
            return true;
        m_xvfb.kill();
        m_xvfb.waitForFinished();
    }
    return false;
}

void TestDisplayLost::killedDisplayBooksTheConnection()
{
    m_netns = std::make_unique<NetNamespace>(QStringLiteral("kalvine-x"));
    if (!m_netns->isValid())
        QSKIP("cannot make a network namespace here");
    QVERIFY(m_netns->addVethPair(QString::fromLatin1(kLink), QStringLiteral("kalv3")));
    QVERIFY(m_netns->setLink(QString::fromLatin1(kLink), "up"));
    QVERIFY(m_netns->setLink(QStringLiteral("kalv3"), "up"));
    QVERIFY2(startDisplay(), "no Xvfb of the test's own could start");

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString copy = m_dir->filePath(QStringLiteral("kalvine"));
    QVERIFY(QFile::copy(m_program, copy));
    QVERIFY(writeBytes(Settings::settingsPath(m_dir->path()), kStartFile));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
    m_meter.setProcessEnvironment(environment);
    m_meter.setWorkingDirectory(m_dir->path());
    m_meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_meter);
    QStringList command = m_netns->execCommand({copy});
    m_meter.start(command.takeFirst(), command);
    QVERIFY(m_meter.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_dir->path(), "Connection")
                                  || m_meter.state() == QProcess::NotRunning,
                              "no Connection line in kalvine.log", 20000);
    QElapsedTimer sinceConnection;
    sinceConnection.start();
    QCOMPARE(m_meter.state(), QProcess::Running);

    QTest::qWait(kOnLineSeconds * 1000);
    QVERIFY(::kill(pid_t(m_xvfb.processId()), SIGKILL) == 0);
    const qint64 wentMs = sinceConnection.elapsed();
    QVERIFY(m_xvfb.waitForFinished(10000));
    QVERIFY2(m_meter.waitForFinished(20000), "the meter did not end with its display");

    // Booked as an exit: the log's last entry, the row and the balance.
    QVERIFY2(logEndsWith(m_dir->path(), "Unload"), readBytes(m_dir->filePath("kalvine.log")).constData());
    const QList<ConnectionRecord> rows = historyIn(m_dir->path());
    QCOMPARE(rows.size(), 1);
    const ConnectionRecord &row = rows.first();
    QCOMPARE(row.endedBy, QStringLiteral("exit"));
    // Seconds counted to the display's end: the Connection line came at the
    // first tick, so the row holds about as many seconds as the test waited
    // after it, give or take a tick on each side.
    const qint64 went = wentMs / 1000;
    QVERIFY2(row.seconds >= went - 1 && row.seconds <= went + 2,
             qPrintable(QStringLiteral("%1 s booked, the display went after %2 ms")
                            .arg(row.seconds)
                            .arg(wentMs)));
    QCOMPARE(row.money, row.seconds * kKopecksPerSecond);
    QCOMPARE(storedBalance(m_dir->path()), kStartBalance - row.money);
    QCOMPARE(row.balance, kStartBalance - row.money);
    // Nothing waits for a next start: every file took its part.
    QVERIFY(!QDir(m_dir->filePath(QStringLiteral("state/kalvine"))).exists()
            || QDir(m_dir->filePath(QStringLiteral("state/kalvine"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestDisplayLost)
#include "TestDisplayLost.moc"
