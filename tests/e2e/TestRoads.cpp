// The real kalvine program on the test command's virtual screen (Xvfb, no
// window manager), one road a user takes per test: a pppd link hung up by
// the hot key, a link hung up when the balance reaches zero, a tariff ticked
// in the options dialog, a settings file the meter may not write, and the
// statistics window asked for from the command line. Each test copies the
// program into a temporary folder, so kalvine.ini, kalvine.log and
// kalvine-history.sqlite land there, and counts connections in a network
// namespace of its own.
#include "../support/FakeClock.h"
#include "../support/NetNamespace.h"
#include "../support/NetworkManagerInNamespace.h"
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"
#include "history/History.h"
#include "settings/clsINI.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unprivileged user of the read-only road.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The options dialog is placed in twips; at the 96 dpi that Qt assumes on the
// X server of the test command, a pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;

QPoint pixels(int leftTwips, int topTwips)
{
    return QPoint(leftTwips / kTwipsPerPixel, topTwips / kTwipsPerPixel);
}

// Ten kopecks a second at any hour: every counted second shows in the balance.
const QByteArray kAllDay = "00:00 - 24:00   360,00";

struct StartFile
{
    QByteArray roubles = "100";
    QByteArray kopecks = "00";
    int correction = 0;
    int alt = 1;
    // An interface that does not exist keeps the meter off line.
    QByteArray link = "kalvine-none0";
    QByteArray tariffs = kAllDay + "=1\r\n";
    QByteArray extra; // sections after [files]
    QByteArray other; // keys after Link
};

// A whole settings file, every key written as the meter writes it. English,
// so that the windows' titles are "Options" and "Statistics".
QByteArray settingsFile(const StartFile &s)
{
    return "[ostatok]\r\nOstR=" + s.roubles + "\r\nOstK=" + s.kopecks + "\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=" + QByteArray::number(s.correction)
           + "\r\nLeft=600\r\nTop=300\r\nLanguage=0\r\nAlt=" + QByteArray::number(s.alt)
           + "\r\nLink=" + s.link + "\r\n" + s.other + "\r\n[tarif]\r\n" + s.tariffs
           + "\r\n[files]\r\n=0\r\n\r\n" + s.extra;
}

// An amount as the meter shows it: a minus for a debt, the roubles (the
// balance counter leaves them out below one rouble), the locale's decimal
// separator and two digits of kopecks. In kopecks; nothing for other text.
std::optional<qint64> amount(QByteArray text)
{
    text = text.trimmed();
    const bool negative = text.startsWith('-');
    if (negative)
        text.remove(0, 1);
    if (text.size() < 3 || (text.at(text.size() - 3) != '.' && text.at(text.size() - 3) != ','))
        return std::nullopt;
    const QByteArray whole = text.left(text.size() - 3);
    const QByteArray part = text.right(2);
    for (const char c : whole + part) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const qint64 magnitude = (whole.isEmpty() ? 0 : whole.toLongLong()) * 100 + part.toLongLong();
    return negative ? -magnitude : magnitude;
}

// The balance kept in [ostatok]: OstR signed ("-0" for a debt under one
// rouble), OstK the kopecks. In kopecks; nothing when either is missing or
// is not a number.
std::optional<qint64> storedBalance(const QString &iniPath)
{
    clsINI ini;
    ini.FileName(iniPath);
    QString roubles = ini.Value(QStringLiteral("ostatok"), QStringLiteral("OstR"));
    const QString kopecks = ini.Value(QStringLiteral("ostatok"), QStringLiteral("OstK"));
    const bool negative = roubles.startsWith(u'-');
    if (negative)
        roubles.remove(0, 1);
    bool wholeOk = false;
    bool partOk = false;
    const qint64 whole = roubles.toLongLong(&wholeOk);
    const qint64 part = kopecks.toLongLong(&partOk);
    if (!wholeOk || !partOk || whole < 0 || part < 0 || part > 99 || kopecks.size() > 2)
        return std::nullopt;
    return negative ? -(whole * 100 + part) : whole * 100 + part;
}

// The three totals the log writes under the last Disconnection line.
struct Totals
{
    QByteArray time;
    QByteArray money;
    QByteArray account;
};

std::optional<Totals> lastDisconnection(const QString &dir)
{
    const QList<QByteArray> lines = logLines(dir);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines.at(i).endsWith(" - Disconnection\r"))
            continue;
        if (i + 3 >= lines.size())
            return std::nullopt;
        const auto value = [&lines, i](int offset, const QByteArray &name) -> std::optional<QByteArray> {
            const QByteArray line = lines.at(i + offset);
            const QByteArray head = ' ' + name + " = ";
            if (!line.startsWith(head) || !line.endsWith('\r'))
                return std::nullopt;
            return line.mid(head.size()).chopped(1);
        };
        const auto time = value(1, "Time");
        const auto money = value(2, "Money");
        const auto account = value(3, "Account");
        if (!time || !money || !account)
            return std::nullopt;
        return Totals{*time, *money, *account};
    }
    return std::nullopt;
}

bool giveTo(const QString &path, mode_t mode)
{
    return ::chown(QFile::encodeName(path).constData(), kNobody, kNoGroup) == 0
           && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class TestRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hotKeyDisconnectEndsThePppLink();
    void zeroBalanceHangsUp();
    void enterOpensTheOptionsAndOkStoresTheTick();
    void readOnlySettingsAreWarnedAboutAndKept();
    void statisticsOfTheRunningMeter();
    void statisticsAloneEndWhenClosed();
    void hotKeyEndsTheMeteredNetworkManagerConnection();

private:
    enum class User { Root, Nobody };

    QString iniPath() const { return m_dir->filePath(QStringLiteral("kalvine.ini")); }
    QString linkName(char road) const;
    void makeNamespace();
    void startStandIn(const QString &link);
    void setLink(const QString &link, const char *state);
    void startMeter(const QStringList &arguments = {}, bool inNamespace = false,
                    User user = User::Root,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    void waitForStrip();
    void terminateMeter();
    void waitForLog(const QByteArray &event, int ms);
    QList<qulonglong> messageBoxes();
    void dismiss(qulonglong box);
    void focus(qulonglong window);
    void click(QPoint at);
    qulonglong focusOtherWindow();
    void checkHistoryEndsWith(qint64 balance, const QString &link);

    QString m_program;
    QString m_standInProgram;
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_logDir; // where the meter writes kalvine.log
    QProcess m_keeper;
    QProcess m_meter;
    QProcess m_standIn;
    QProcess m_other;
    std::unique_ptr<NetNamespace> m_netns;
    QString m_pidFile;
    qulonglong m_strip = 0;
    QByteArray m_meterErrors; // what the meter wrote on standard error
};

void TestRoads::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to make network namespaces and run pppd's stand-in (run the root tests "
              "as root, as CI does)");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: the test command runs these under Xvfb");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed (package xdotool)");
    if (NetNamespace::ipCommand().isEmpty())
        QSKIP("the ip command is missing (package iproute2)");
    m_program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    m_standInProgram = QStringLiteral(KALVINE_BUILD_DIR "/pppd");
    QVERIFY2(QFile::exists(m_program), "build/kalvine is missing");
    QVERIFY2(QFile::exists(m_standInProgram), "the pppd stand-in is missing: build the target pppd");

    QVERIFY2(keepDisplay(m_keeper), "xdotool could not stay connected to the display");
    connect(&m_meter, &QProcess::readyReadStandardError, this,
            [this] { m_meterErrors += m_meter.readAllStandardError(); });
}

void TestRoads::cleanupTestCase()
{
    m_keeper.kill();
    m_keeper.waitForFinished();
}

void TestRoads::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Open to every user: the read-only road runs the copy as nobody.
    QVERIFY(setMode(m_dir->path(), 0755));
    QVERIFY(QFile::copy(m_program, m_dir->filePath(QStringLiteral("kalvine"))));
    m_logDir = m_dir->path();
    m_strip = 0;
    m_meterErrors.clear();
}

// Runs after every test, failed or not: the processes first, then the
// namespace and the pid file.
void TestRoads::cleanup()
{
    if (QTest::currentTestFailed() && !m_meterErrors.isEmpty())
        qWarning("the meter's standard error:\n%s", m_meterErrors.constData());
    for (QProcess *process : {&m_meter, &m_other, &m_standIn}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    m_netns.reset(); // its links go with it
    if (!m_pidFile.isEmpty()) {
        QFile::remove(m_pidFile);
        m_pidFile.clear();
    }
    m_dir.reset();
}

// Unique on the machine while the test runs, so that a pid file in /run never
// meets another's; at most 10 of the 15 characters the kernel allows.
QString TestRoads::linkName(char road) const
{
    return QStringLiteral("kr%1%2").arg(QCoreApplication::applicationPid()).arg(QLatin1Char(road));
}

void TestRoads::makeNamespace()
{
    m_netns = std::make_unique<NetNamespace>(QStringLiteral("kalvine-roads"));
    if (!m_netns->isValid()) {
        m_netns.reset();
        QSKIP("cannot make a network namespace here");
    }
}

// pppd's stand-in inside the namespace: it holds a point-to-point link of
// that name, down until the test brings it up, and writes /run/<link>.pid.
void TestRoads::startStandIn(const QString &link)
{
    m_pidFile = QStringLiteral("/run/%1.pid").arg(link);
    QVERIFY2(!QFile::exists(m_pidFile), qPrintable(m_pidFile + QLatin1String(" is there already")));
    m_standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTheTest(m_standIn);
    // ip netns exec execs the stand-in: the process started is the stand-in.
    QStringList command = m_netns->execCommand({m_standInProgram, QStringLiteral("--tun"), link,
                                                QStringLiteral("--pid-file"), m_pidFile});
    m_standIn.start(command.takeFirst(), command);
    QVERIFY(m_standIn.waitForStarted());
    QByteArray said;
    QElapsedTimer watch;
    watch.start();
    while (!said.contains("ready\n") && m_standIn.state() == QProcess::Running
           && watch.elapsed() < 10000) {
        m_standIn.waitForReadyRead(1000);
        said += m_standIn.readAllStandardOutput();
    }
    QVERIFY2(said.contains("ready\n"), "the pppd stand-in did not set up its link");
    QCOMPARE(readBytes(m_pidFile), QByteArray::number(m_standIn.processId()) + '\n');
}

void TestRoads::setLink(const QString &link, const char *state)
{
    QVERIFY(m_netns->setLink(link, state));
}

// The copy of the meter, started from its folder, in the namespace and as
// the user asked for. ip netns exec and setpriv exec the meter in turn, so
// the process started is the meter itself.
void TestRoads::startMeter(const QStringList &arguments, bool inNamespace, User user,
                           const QProcessEnvironment &environment)
{
    QStringList command;
    if (inNamespace)
        command = m_netns->execCommand({});
    if (user == User::Nobody) {
        // The kernel forgets the parent-death signal when the user changes:
        // setpriv sets it again afterwards.
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(kNobody)
                << QStringLiteral("--regid=%1").arg(kNoGroup) << QStringLiteral("--clear-groups")
                << QStringLiteral("--pdeathsig=KILL");
    }
    command << m_dir->filePath(QStringLiteral("kalvine")) << arguments;

    m_meter.setProcessEnvironment(environment);
    m_meter.setWorkingDirectory(m_dir->path());
    // Its standard error is kept: the read-only road reads it, and a failed
    // test shows it.
    m_meter.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    endWithTheTest(m_meter);
    m_meter.start(command.takeFirst(), command);
    QVERIFY(m_meter.waitForStarted());
}

// The strip, once shown, is the meter's only window; its Load line is in the
// log by then.
void TestRoads::waitForStrip()
{
    const qint64 pid = m_meter.processId();
    QTRY_VERIFY2_WITH_TIMEOUT(windowsOf(pid).size() == 1 || m_meter.state() == QProcess::NotRunning,
                              "the strip did not show", 20000);
    QCOMPARE(m_meter.state(), QProcess::Running);
    m_strip = windowsOf(pid).value(0);
    QVERIFY(m_strip != 0);
    QVERIFY(logEndsWith(m_logDir, "Load"));
}

// SIGTERM is the meter's normal exit.
void TestRoads::terminateMeter()
{
    QVERIFY(::kill(pid_t(m_meter.processId()), SIGTERM) == 0);
    QVERIFY2(m_meter.waitForFinished(20000), "the meter did not end on SIGTERM");
    QCOMPARE(m_meter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_meter.exitCode(), 0);
    QVERIFY(logEndsWith(m_logDir, "Unload"));
}

void TestRoads::waitForLog(const QByteArray &event, int ms)
{
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_logDir, event) || m_meter.state() == QProcess::NotRunning,
                              qPrintable(QStringLiteral("no %1 line in kalvine.log")
                                             .arg(QString::fromLatin1(event))),
                              ms);
    QCOMPARE(m_meter.state(), QProcess::Running);
}

// The meter's warning boxes: its windows titled "Kalvine" but the strip.
QList<qulonglong> TestRoads::messageBoxes()
{
    QList<qulonglong> boxes = titled(m_meter.processId(), QStringLiteral("Kalvine"));
    boxes.removeAll(m_strip);
    return boxes;
}

// There is no window manager to give a window the focus: it is set directly.
void TestRoads::focus(qulonglong window)
{
    QCOMPARE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}).rc,
             0);
    QCOMPARE(xdotool({QStringLiteral("getwindowfocus")}).out.trimmed().toULongLong(), window);
}

// Return presses a box's only button, OK.
void TestRoads::dismiss(qulonglong box)
{
    CHECKED(focus(box));
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!messageBoxes().contains(box), 10000);
}

void TestRoads::click(QPoint at)
{
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                      QStringLiteral("click"), QStringLiteral("1")})
                 .rc,
             0);
}

// Another program's window, given the keyboard focus; 0 when that fails.
qulonglong TestRoads::focusOtherWindow()
{
    return ::focusOtherWindow(m_other);
}

// The history holds the one connection, ended by its link going away, with
// the balance the meter reached.
void TestRoads::checkHistoryEndsWith(qint64 balance, const QString &link)
{
    const FakeClock clock;
    History history(m_dir->filePath(QStringLiteral("kalvine-history.sqlite")), clock);
    QVERIFY(history.open());
    const QList<ConnectionRecord> rows = history.connections();
    QCOMPARE(rows.size(), 1);
    const ConnectionRecord &last = rows.constFirst();
    QCOMPARE(last.balance, balance);
    QCOMPARE(last.endedBy, QStringLiteral("disconnect"));
    QCOMPARE(last.link, link);
    QCOMPARE(last.tariff, QString::fromLatin1(kAllDay));
}

void TestRoads::hotKeyDisconnectEndsThePppLink()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty())
        QSKIP("xmessage is not installed (package x11-utils)");
    const QString link = linkName('d');
    CHECKED(makeNamespace());
    if (!m_netns)
        return;
    CHECKED(startStandIn(link));
    // 100 seconds of correction: ten roubles are charged at the first tick.
    StartFile file;
    file.correction = 100;
    file.alt = 3;
    file.link = link.toLatin1();
    QVERIFY(writeBytes(iniPath(), settingsFile(file)));
    CHECKED(startMeter({}, true));
    CHECKED(waitForStrip());

    CHECKED(setLink(link, "up"));
    QElapsedTimer sinceUp;
    sinceUp.start();
    // How soon the line comes is the benchmark's business: on a busy machine
    // the meter's tick may come late, and the test waits for the line itself.
    QTRY_VERIFY2_WITH_TIMEOUT(logEndsWith(m_logDir, "Connection"),
                              "no Connection line after the link came up", 20000);
    qInfo("the Connection line came %lld ms after the link", qint64(sinceUp.elapsed()));

    // The hot key works while another program has the focus.
    QVERIFY2(focusOtherWindow() != 0, "xmessage did not show or did not take the focus");
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+d")}).rc, 0);
    // The stand-in ends with 0 only through the SIGTERM it waits for, and
    // takes its pid file with it.
    QVERIFY2(m_standIn.waitForFinished(10000), "Ctrl+Shift+D did not end the pppd stand-in");
    QCOMPARE(m_standIn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_standIn.exitCode(), 0);
    QVERIFY(!QFile::exists(m_pidFile));

    QTRY_VERIFY2_WITH_TIMEOUT(lastDisconnection(m_logDir).has_value(),
                              "no Disconnection lines with their totals in kalvine.log", 10000);
    CHECKED(terminateMeter());

    const Totals totals = *lastDisconnection(m_logDir);
    const std::optional<qint64> money = amount(totals.money);
    const std::optional<qint64> account = amount(totals.account);
    QVERIFY2(money && account, qPrintable(QString::fromLatin1(totals.money + " | " + totals.account)));
    QVERIFY2(*money >= 10'00, totals.money);
    QCOMPARE(*money + *account, 100'00);
    const std::optional<qint64> stored = storedBalance(iniPath());
    QVERIFY2(stored, readBytes(iniPath()).constData());
    QCOMPARE(*stored, *account);
    CHECKED(checkHistoryEndsWith(*account, link));
}

void TestRoads::zeroBalanceHangsUp()
{
    const QString link = linkName('z');
    CHECKED(makeNamespace());
    if (!m_netns)
        return;
    CHECKED(startStandIn(link));
    // Twenty kopecks at ten a second: zero after two counted seconds.
    StartFile file;
    file.roubles = "0";
    file.kopecks = "20";
    file.link = link.toLatin1();
    file.extra = "[limits]\r\nHangUp=1\r\n";
    QVERIFY(writeBytes(iniPath(), settingsFile(file)));
    CHECKED(startMeter({}, true));
    CHECKED(waitForStrip());

    CHECKED(setLink(link, "up"));
    CHECKED(waitForLog("Connection", 10000));
    QElapsedTimer sinceConnection;
    sinceConnection.start();
    QVERIFY2(m_standIn.waitForFinished(15000), "the meter did not hang up at zero");
    qInfo("the link ended %lld ms after the Connection line", qint64(sinceConnection.elapsed()));
    QCOMPARE(m_standIn.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_standIn.exitCode(), 0);
    QVERIFY(!QFile::exists(m_pidFile));

    QTRY_VERIFY2_WITH_TIMEOUT(lastDisconnection(m_logDir).has_value(),
                              "no Disconnection lines with their totals in kalvine.log", 10000);
    CHECKED(terminateMeter());

    const Totals totals = *lastDisconnection(m_logDir);
    const std::optional<qint64> account = amount(totals.account);
    QVERIFY2(account, totals.account);
    QVERIFY2(*account <= 0, totals.account);
    const std::optional<qint64> stored = storedBalance(iniPath());
    QVERIFY2(stored, readBytes(iniPath()).constData());
    QCOMPARE(*stored, *account);
    CHECKED(checkHistoryEndsWith(*account, link));
}

void TestRoads::enterOpensTheOptionsAndOkStoresTheTick()
{
    const QByteArray day = "08:00 - 20:00   360,00";
    const QByteArray night = "20:00 - 08:00   016,70";
    StartFile file;
    file.tariffs = day + "=1\r\n" + night + "=0\r\n";
    const QByteArray start = settingsFile(file);
    QVERIFY(writeBytes(iniPath(), start));
    CHECKED(startMeter());
    CHECKED(waitForStrip());

    // Enter on the strip, off line, opens the options.
    CHECKED(focus(m_strip));
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}).rc, 0);
    QTRY_COMPARE_WITH_TIMEOUT(titled(m_meter.processId(), QStringLiteral("Options")).size(), 1, 10000);
    const qulonglong options = titled(m_meter.processId(), QStringLiteral("Options")).constFirst();
    const QRect place = geometry(options);
    QVERIFY2(place.size() == QSize(6750 / kTwipsPerPixel, 6060 / kTwipsPerPixel),
             qPrintable(QStringLiteral("the options are %1x%2; this test takes 96 dpi, 15 twips a pixel")
                            .arg(place.width())
                            .arg(place.height())));

    // The tariff list lies in its frame at (3090, 1560) + (270, 900) twips,
    // 2400 wide: a click a few pixels under its top, right of the tick boxes,
    // makes the first line current without ticking it. Down goes to the
    // second line and Space ticks it.
    const QPoint list = place.topLeft() + pixels(3090 + 270, 1560 + 900);
    CHECKED(click(list + QPoint(2400 / kTwipsPerPixel / 2, 6)));
    CHECKED(focus(options));
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("space")}).rc, 0);
    // Nothing is written before OK.
    QCOMPARE(readBytes(iniPath()), start);

    // OK: 1575 x 330 twips at (90, 5730).
    CHECKED(click(place.topLeft() + pixels(90 + 1575 / 2, 5730 + 330 / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(titled(m_meter.processId(), QStringLiteral("Options")).isEmpty(), 10000);
    const auto tick = [this](const QByteArray &line) {
        clsINI ini;
        ini.FileName(iniPath());
        return ini.Value(QStringLiteral("tarif"), QString::fromLatin1(line));
    };
    QCOMPARE(tick(night), QStringLiteral("1"));
    QCOMPARE(tick(day), QStringLiteral("0"));

    // The exit keeps the new tick.
    CHECKED(terminateMeter());
    QCOMPARE(tick(night), QStringLiteral("1"));
    QCOMPARE(tick(day), QStringLiteral("0"));
}

void TestRoads::readOnlySettingsAreWarnedAboutAndKept()
{
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (package util-linux)");

    // The program's folder belongs to root, so the meter, run as nobody,
    // keeps its files in $XDG_CONFIG_HOME/kalvine: a folder of root's too,
    // with a settings file nobody may only read. The log is nobody's, so the
    // counting shows in it.
    const QString config = m_dir->filePath(QStringLiteral("config"));
    m_logDir = config + QLatin1String("/kalvine");
    const QString settingsPath = m_logDir + QLatin1String("/kalvine.ini");
    const QString logPath = m_logDir + QLatin1String("/kalvine.log");
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    for (const QString &folder : {m_logDir, home, runtime})
        QVERIFY(QDir().mkpath(folder));
    const QString link = linkName('r');
    const QString peer = linkName('p');
    // A correction charges at the first tick, so there is a balance to save.
    StartFile file;
    file.correction = 100;
    file.link = link.toLatin1();
    const QByteArray start = settingsFile(file);
    QVERIFY(writeBytes(settingsPath, start));
    QVERIFY(writeBytes(logPath, {}));
    QVERIFY(giveTo(logPath, 0644));
    QVERIFY(setMode(settingsPath, 0444));
    QVERIFY(setMode(m_logDir, 0555));
    QVERIFY(setMode(config, 0755));
    QVERIFY(giveTo(home, 0700));
    QVERIFY(giveTo(runtime, 0700));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // xvfb-run's cookie file is root's alone: nobody gets a copy of its own.
    const QString cookies = environment.value(QStringLiteral("XAUTHORITY"));
    if (!cookies.isEmpty() && QFile::exists(cookies)) {
        const QString copy = m_dir->filePath(QStringLiteral("Xauthority"));
        QVERIFY(QFile::copy(cookies, copy));
        QVERIFY(giveTo(copy, 0600));
        environment.insert(QStringLiteral("XAUTHORITY"), copy);
    }

    // The premise: nobody may not write the settings folder or the file.
    const Run writable = run(QStringLiteral("setpriv"),
                             {QStringLiteral("--reuid=%1").arg(kNobody),
                              QStringLiteral("--regid=%1").arg(kNoGroup), QStringLiteral("--clear-groups"),
                              QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("test -w \"$1\" || test -w \"$2\""), QStringLiteral("sh"),
                              m_logDir, settingsPath});
    QCOMPARE(writable.rc, 1);

    CHECKED(makeNamespace());
    if (!m_netns)
        return;
    QVERIFY(m_netns->addVethPair(link, peer));
    CHECKED(startMeter({}, true, User::Nobody, environment));
    CHECKED(waitForStrip());
    QVERIFY(messageBoxes().isEmpty());

    // Both ends up: the link has its carrier and the meter counts.
    CHECKED(setLink(peer, "up"));
    CHECKED(setLink(link, "up"));
    CHECKED(waitForLog("Connection", 10000));

    // The history cannot be kept in that folder either: the meter said so on
    // standard error at start-up, and says it in a box at the connection's
    // first tick, once a run. That tick is also a checkpoint of the balance,
    // which fails: the settings file's warning opens beside it, neither
    // waiting for the other, and the meter counts on under both.
    QTRY_COMPARE_WITH_TIMEOUT(messageBoxes().size(), 2, 10000);
    QVERIFY2(m_meterErrors.contains("history: none is kept this run"), m_meterErrors.constData());
    const qsizetype linesBefore = readBytes(m_logDir + QStringLiteral("/kalvine.log")).size();
    CHECKED(setLink(link, "down"));
    QTRY_VERIFY2_WITH_TIMEOUT(lastDisconnection(m_logDir).has_value(),
                              "no disconnection booked while the boxes were open", 10000);
    QVERIFY(readBytes(m_logDir + QStringLiteral("/kalvine.log")).size() > linesBefore);
    // The newest box first: Qt keeps the keyboard for the last modal one.
    const QList<qulonglong> boxes = messageBoxes();
    for (auto box = boxes.crbegin(); box != boxes.crend(); ++box)
        CHECKED(dismiss(*box));
    QCOMPARE(m_meter.state(), QProcess::Running);
    QCOMPARE(readBytes(settingsPath), start);
    CHECKED(setLink(link, "up"));
    CHECKED(waitForLog("Connection", 10000));

    // The end of the connection saves the balance, which fails again: told
    // once until a write works, so no second box.
    CHECKED(setLink(link, "down"));
    QTRY_VERIFY2_WITH_TIMEOUT(readBytes(m_logDir + QStringLiteral("/kalvine.log")).count("Disconnection") == 2,
                              "no second Disconnection in kalvine.log", 10000);
    QCOMPARE(m_meter.state(), QProcess::Running);
    QCOMPARE(readBytes(settingsPath), start);
    QVERIFY(messageBoxes().isEmpty());

    // Still counting the next connection, and still not writing.
    CHECKED(setLink(link, "up"));
    CHECKED(waitForLog("Connection", 10000));
    CHECKED(terminateMeter());
    QCOMPARE(readBytes(settingsPath), start);
    const std::optional<Totals> totals = lastDisconnection(m_logDir);
    QVERIFY(totals);
    const std::optional<qint64> account = amount(totals->account);
    QVERIFY2(account && *account <= 90'00, totals->account);
}

void TestRoads::statisticsOfTheRunningMeter()
{
    QVERIFY(writeBytes(iniPath(), settingsFile({})));
    CHECKED(startMeter());
    CHECKED(waitForStrip());
    QVERIFY(titled(m_meter.processId(), QStringLiteral("Statistics")).isEmpty());

    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.setWorkingDirectory(m_dir->path());
    endWithTheTest(second);
    QElapsedTimer watch;
    watch.start();
    second.start(m_dir->filePath(QStringLiteral("kalvine")), {QStringLiteral("--statistics")});
    QVERIFY(second.waitForStarted());
    const bool ended = second.waitForFinished(20000);
    if (!ended) {
        second.kill();
        second.waitForFinished();
    }
    QVERIFY2(ended, "kalvine --statistics kept running beside the meter");
    qInfo("kalvine --statistics ended after %lld ms", qint64(watch.elapsed()));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(titled(m_meter.processId(), QStringLiteral("Statistics")).size(), 1, 10000);
    QCOMPARE(m_meter.state(), QProcess::Running);
    CHECKED(terminateMeter());
}

void TestRoads::statisticsAloneEndWhenClosed()
{
    const QByteArray start = settingsFile({});
    QVERIFY(writeBytes(iniPath(), start));
    CHECKED(startMeter({QStringLiteral("--statistics")}));
    QTRY_VERIFY2_WITH_TIMEOUT(titled(m_meter.processId(), QStringLiteral("Statistics")).size() == 1
                                  || m_meter.state() == QProcess::NotRunning,
                              "no Statistics window", 20000);
    QCOMPARE(m_meter.state(), QProcess::Running);
    // The window alone is not the meter: no strip, no log.
    QCOMPARE(search({QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(m_meter.processId())})
                 .size(),
             1);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("kalvine.log"))));

    // Close is the last button of the bottom row, at the window's lower right
    // corner inside the layout's margin.
    const qulonglong window = titled(m_meter.processId(), QStringLiteral("Statistics")).constFirst();
    const QRect place = geometry(window);
    QVERIFY(place.isValid());
    CHECKED(click(place.bottomRight() - QPoint(24, 20)));
    QVERIFY2(m_meter.waitForFinished(10000), "the window alone did not end when closed");
    QCOMPARE(m_meter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_meter.exitCode(), 0);
    // The window keeps its own place; the meter's settings stay as they were.
    const QByteArray left = readBytes(iniPath());
    QCOMPARE(left.left(left.indexOf("[files]")), start.left(start.indexOf("[files]")));
}

// A paid link NetworkManager makes: with Metered=1 the meter counts the
// metered profile from its activation, and Ctrl+Shift+D, pressed while
// another program has the focus, has NetworkManager take it down.
void TestRoads::hotKeyEndsTheMeteredNetworkManagerConnection()
{
    const QString missing = NetworkManagerInNamespace::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    NetworkManagerInNamespace nm(1);
    QVERIFY2(nm.isValid(), qPrintable(nm.error()));
    QVERIFY(nm.addProfile({QStringLiteral("Paid"), QStringLiteral("7d4c2f60-8a7e-4c51-9a1d-0c5e2b1f3a10"),
                           0, true}));
    QVERIFY2(nm.start(), qPrintable(nm.error() + nm.log()));

    StartFile file;
    file.alt = 3;
    file.link = "";
    file.other = "Metered=1\r\n";
    QVERIFY(writeBytes(iniPath(), settingsFile(file)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), nm.busAddress());
    CHECKED(startMeter({}, false, User::Root, environment));
    CHECKED(waitForStrip());
    QVERIFY2(nm.nmcli({QStringLiteral("connection"), QStringLiteral("up"), QStringLiteral("Paid")}),
             qPrintable(nm.log()));
    CHECKED(waitForLog("Connection", 20000));

    QVERIFY2(focusOtherWindow() != 0, "xmessage did not show or did not take the focus");
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+d")}).rc, 0);
    QTRY_COMPARE_WITH_TIMEOUT(nm.deviceState(NetworkManagerInNamespace::link(0)),
                              QStringLiteral("disconnected"), 20000);
    QTRY_VERIFY2_WITH_TIMEOUT(lastDisconnection(m_logDir).has_value(),
                              "no Disconnection lines with their totals in kalvine.log", 20000);
    CHECKED(terminateMeter());

    const FakeClock clock;
    History history(m_dir->filePath(QStringLiteral("kalvine-history.sqlite")), clock);
    QVERIFY(history.open());
    const ConnectionRecord row = history.connections().value(0);
    QCOMPARE(row.connection, QStringLiteral("Paid"));
    QCOMPARE(row.link, NetworkManagerInNamespace::link(0));
    QCOMPARE(row.endedBy, QStringLiteral("disconnect"));
}

QTEST_GUILESS_MAIN(TestRoads)
#include "TestRoads.moc"
