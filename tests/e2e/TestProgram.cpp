// Drives the real kalvine binary on the test command's virtual screen: a
// copy of the program in a temporary folder, so its settings file and log
// land there, closed by Esc (through xdotool) or by SIGTERM.
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// Kalvine's settings with the given `other` extras; tariff 360,00 an hour is
// ten kopecks a second, so every counted second shows in the balance.
QByteArray settings(const QByteArray &otherExtra)
{
    return "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=100\r\nLeft=600\r\nTop=300\r\nLanguage=0\r\nAlt=1\r\n"
           + otherExtra
           + "\r\n[tarif]\r\n08:00 - 20:00   360,00=1\r\n\r\n[files]\r\n=0\r\n\r\n";
}

// The top-level windows of the screen, topmost first, as xwininfo lists them.
QList<qulonglong> windowStack()
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    QList<qulonglong> stack;
    if (!info.waitForFinished(10000))
        return stack;
    static const QRegularExpression child(QStringLiteral("^\\s+0x([0-9a-f]+) "));
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        const QRegularExpressionMatch match = child.match(QString::fromLatin1(line));
        if (match.hasMatch())
            stack.append(match.captured(1).toULongLong(nullptr, 16));
    }
    return stack;
}

// Whether window a is stacked above window b.
bool above(qulonglong a, qulonglong b)
{
    const QList<qulonglong> stack = windowStack();
    return stack.contains(a) && stack.contains(b) && stack.indexOf(a) < stack.indexOf(b);
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWritesTheDefaultFile();
    void startThenEscAddsThreeLogLines();
    void exitWhileOnLineStoresRunningBalance();
    void enterOpensTheOptions();
    void secondStartLeavesTheRunningMeterAlone();
    void secondStartRaisesTheRunningStrip();
    void killedMeterDoesNotBlockTheNextStart();
    void aMeterStartedBesideTheStatisticsAloneTakesItsPlace();
    void aFolderItCannotWriteKeepsTheUsersSettings();

private:
    void start(const QStringList &arguments = {});
    void writeSettings(const QByteArray &otherExtra);
    void pressKey(const char *key);
    void pressEscape() { pressKey("Escape"); }
    bool optionsShown();
    void waitForExit();
    void waitForLogLine(const QByteArray &text);
    qulonglong stripWindow();
    void startSecondAndWaitForExit();

    QString m_program;
    QScopedPointer<QTemporaryDir> m_dir;
    QProcess m_process;
};

void TestProgram::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: the test command runs these under Xvfb");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    m_program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    QVERIFY2(QFile::exists(m_program), "build/kalvine is missing");
}

void TestProgram::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::copy(m_program, m_dir->filePath(QStringLiteral("kalvine"))));
}

void TestProgram::cleanup()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void TestProgram::start(const QStringList &arguments)
{
    m_process.setProgram(m_dir->filePath(QStringLiteral("kalvine")));
    m_process.setArguments(arguments);
    m_process.setWorkingDirectory(m_dir->path());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start();
    QVERIFY(m_process.waitForStarted());
}

void TestProgram::waitForLogLine(const QByteArray &text)
{
    QTRY_VERIFY_WITH_TIMEOUT(logLines(m_dir->path()).size() > 0
                                 && logLines(m_dir->path()).last().contains(text),
                             20000);
}

void TestProgram::pressKey(const char *key)
{
    // The strip takes the focus, as a click on it would, then gets the key.
    const int rc = QProcess::execute(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
         QString::number(m_process.processId()), QStringLiteral("--onlyvisible"),
         QStringLiteral("--class"), QStringLiteral("kalvine"), QStringLiteral("windowfocus"),
         QStringLiteral("--sync"), QStringLiteral("key"), QString::fromLatin1(key)});
    QCOMPARE(rc, 0);
}

bool TestProgram::optionsShown()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^Options$")});
    return search.waitForFinished() && !search.readAllStandardOutput().trimmed().isEmpty();
}

void TestProgram::waitForExit()
{
    QVERIFY(m_process.waitForFinished(20000));
    QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process.exitCode(), 0);
}

void TestProgram::firstStartWritesTheDefaultFile()
{
    start();
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(m_dir->filePath(QStringLiteral("kalvine.ini"))), kDefaultFile,
                              20000);
    pressEscape();
    waitForExit();
}

void TestProgram::startThenEscAddsThreeLogLines()
{
    // An interface that does not exist keeps the meter off line.
    writeSettings("Link=kalvine-none0\r\n");
    start();
    waitForLogLine("Load");
    pressEscape();
    waitForExit();

    const QList<QByteArray> lines = logLines(m_dir->path());
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QByteArray("-------------------------- \r"));
    QVERIFY(lines.at(1).endsWith(" - Load\r"));
    QVERIFY(lines.at(2).endsWith(" - Unload\r"));
    const QByteArray stored = readBytes(m_dir->filePath(QStringLiteral("kalvine.ini")));
    QVERIFY2(stored.contains("[ostatok]\r\nOstR=100\r\nOstK=00\r\n"), stored);
}

void TestProgram::writeSettings(const QByteArray &otherExtra)
{
    QFile ini(m_dir->filePath(QStringLiteral("kalvine.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(settings(otherExtra));
}

void TestProgram::exitWhileOnLineStoresRunningBalance()
{
    // The loopback interface is always up: naming it makes the meter count.
    writeSettings("Link=lo\r\n");

    start();
    waitForLogLine("Connection");
    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    waitForExit();

    const QList<QByteArray> lines = logLines(m_dir->path());
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(2).endsWith(" - Connection\r"));
    QVERIFY(lines.at(3).endsWith(" - Unload\r"));

    // 100 seconds of correction at ten kopecks a second, plus the second or
    // two that may have passed before the signal arrived.
    const QByteArray stored = readBytes(m_dir->filePath(QStringLiteral("kalvine.ini")));
    QVERIFY2(stored.contains("OstR=89\r\nOstK=80\r\n") || stored.contains("OstR=89\r\nOstK=90\r\n")
                 || stored.contains("OstR=90\r\nOstK=00\r\n"),
             stored);
    QVERIFY2(stored.contains("Link=lo\r\n"), stored);
}

void TestProgram::enterOpensTheOptions()
{
    writeSettings("Link=kalvine-none0\r\n");
    start();
    waitForLogLine("Load");
    QVERIFY(!optionsShown());
    pressKey("Return");
    QTRY_VERIFY_WITH_TIMEOUT(optionsShown(), 10000);
    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    waitForExit();
    QVERIFY(logLines(m_dir->path()).last().endsWith(" - Unload\r"));
}

// The X window of the running strip, once it is shown (after its settings
// are loaded); 0 when xdotool finds none.
qulonglong TestProgram::stripWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
                  QString::number(m_process.processId()), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--class"), QStringLiteral("kalvine")});
    if (!search.waitForFinished(20000))
        return 0;
    return search.readAllStandardOutput().split('\n').value(0).toULongLong();
}

// Another start of the program from the same folder, which must end by itself.
void TestProgram::startSecondAndWaitForExit()
{
    QProcess second;
    second.setProgram(m_dir->filePath(QStringLiteral("kalvine")));
    second.setWorkingDirectory(m_dir->path());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    QVERIFY(second.waitForStarted());
    QVERIFY2(second.waitForFinished(20000), "the second start is still running");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

void TestProgram::secondStartLeavesTheRunningMeterAlone()
{
    writeSettings("Link=kalvine-none0\r\n");
    start();
    waitForLogLine("Load");
    QVERIFY(stripWindow() != 0);
    const QString iniPath = m_dir->filePath(QStringLiteral("kalvine.ini"));
    const QString logPath = m_dir->filePath(QStringLiteral("kalvine.log"));
    const QByteArray ini = readBytes(iniPath);
    const QByteArray log = readBytes(logPath);

    startSecondAndWaitForExit();
    QCOMPARE(readBytes(iniPath), ini);
    QCOMPARE(readBytes(logPath), log);
    QCOMPARE(m_process.state(), QProcess::Running);

    // The first meter still closes as usual.
    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    waitForExit();
    QVERIFY(logLines(m_dir->path()).last().endsWith(" - Unload\r"));
}

void TestProgram::secondStartRaisesTheRunningStrip()
{
    for (const QString &tool : {QStringLiteral("xmessage"), QStringLiteral("xwininfo")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("xmessage and xwininfo are needed to cover the strip and read the stacking");
    }
    writeSettings("Link=kalvine-none0\r\n");
    start();
    waitForLogLine("Load");
    const qulonglong strip = stripWindow();
    QVERIFY(strip != 0);

    // A window mapped later goes on top of the strip (there is no window
    // manager on the test screen to keep the strip above).
    QProcess cover;
    cover.start(QStringLiteral("xmessage"),
                {QStringLiteral("-title"), QStringLiteral("kalvine-cover"), QStringLiteral("cover")});
    QVERIFY(cover.waitForStarted());
    const auto stopCover = qScopeGuard([&cover] {
        cover.kill();
        cover.waitForFinished();
    });
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^kalvine-cover$")});
    QVERIFY(search.waitForFinished(20000));
    const qulonglong coverWindow = search.readAllStandardOutput().split('\n').value(0).toULongLong();
    QVERIFY(coverWindow != 0);
    QTRY_VERIFY_WITH_TIMEOUT(above(coverWindow, strip), 10000);

    startSecondAndWaitForExit();
    QTRY_VERIFY_WITH_TIMEOUT(above(strip, coverWindow), 10000);

    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    waitForExit();
}

void TestProgram::killedMeterDoesNotBlockTheNextStart()
{
    writeSettings("Link=kalvine-none0\r\n");
    start();
    waitForLogLine("Load");
    QVERIFY(::kill(pid_t(m_process.processId()), SIGKILL) == 0);
    QVERIFY(m_process.waitForFinished(20000));
    QCOMPARE(m_process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(logLines(m_dir->path()).size(), 2);

    // The next start gets past the lock: it loads, writing its own two lines,
    // and keeps running.
    start();
    QTRY_COMPARE_WITH_TIMEOUT(logLines(m_dir->path()).size(), 4, 20000);
    QVERIFY(logLines(m_dir->path()).last().endsWith(" - Load\r"));
    QVERIFY(stripWindow() != 0);
    QCOMPARE(m_process.state(), QProcess::Running);

    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    waitForExit();
    QVERIFY(logLines(m_dir->path()).last().endsWith(" - Unload\r"));
}

// `kalvine --statistics` with no meter holds the folder; a meter started
// meanwhile does not run beside it with the limits as they were, but in its
// place, in its process, and shows the statistics window again.
void TestProgram::aMeterStartedBesideTheStatisticsAloneTakesItsPlace()
{
    writeSettings("Link=kalvine-none0\r\n");
    start({QStringLiteral("--statistics")});
    const QString statistics = QStringLiteral("Statistics");
    QTRY_COMPARE_WITH_TIMEOUT(titled(m_process.processId(), statistics).size(), 1, 20000);
    QCOMPARE(windowsOf(m_process.processId()).size(), 1);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("kalvine.log"))));

    // The strip and the statistics window, in the first process.
    startSecondAndWaitForExit();
    waitForLogLine("Load");
    QCOMPARE(m_process.state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(m_process.processId()).size(), 2, 20000);
    QCOMPARE(titled(m_process.processId(), statistics).size(), 1);

    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    waitForExit();
    QVERIFY(logLines(m_dir->path()).last().endsWith(" - Unload\r"));
}


// The program in a folder it cannot write, beside the user's settings: it
// counts on from them, says so on standard error, and keeps the balance in
// the user's own folder, leaving the folder's file as it was.
void TestProgram::aFolderItCannotWriteKeepsTheUsersSettings()
{
    const QByteArray users = settings("Link=kalvine-none0\r\n").replace("OstR=100", "OstR=512");
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("kalvine.ini")), users));
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString own = config.filePath(QStringLiteral("kalvine"));
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly));
    const auto writable = qScopeGuard([this, readOnly] {
        QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner);
    });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_dir->path());
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    endWithTheTest(m_process);
    const QString program = m_dir->filePath(QStringLiteral("kalvine"));
    // Root writes anywhere: without its overrides the folder is read-only
    // for the program as for a user.
    if (::geteuid() == 0) {
        m_process.setProgram(QStringLiteral("setpriv"));
        m_process.setArguments({QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner"),
                                QStringLiteral("--"), program});
    } else {
        m_process.setProgram(program);
    }
    m_process.start();
    QVERIFY(m_process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(logEndsWith(own, "Load"), 20000);
    pressEscape();
    waitForExit();

    const QByteArray told = m_process.readAllStandardError();
    QVERIFY2(told.contains("Kalvine: " + QDir::cleanPath(m_dir->path()).toUtf8()
                           + " cannot be written: the settings and the balance are kept in "
                           + own.toUtf8() + "/kalvine.ini"),
             told.constData());
    const QByteArray kept = readBytes(own + QStringLiteral("/kalvine.ini"));
    QVERIFY2(kept.contains("[ostatok]\r\nOstR=512\r\nOstK=00\r\n"), kept.constData());
    QVERIFY2(kept.contains("Language=0\r\n"), kept.constData());
    QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("kalvine.ini"))), users);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("kalvine.log"))));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "TestProgram.moc"
