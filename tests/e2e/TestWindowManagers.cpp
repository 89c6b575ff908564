// The real kalvine binary under real window managers, each on an Xvfb of the
// test's own (1366x768, a laptop's screen) and started by the test: openbox,
// metacity and GNOME's mutter, each where its package is installed. The strip
// dragged by a known offset lands exactly there and its place is stored;
// exits without a drag keep the place; a statistics window stored partly off
// the work area opens wholly inside it.
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int kTimeoutMs = 20000;
// At 96 dpi a pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
constexpr QPoint kStored{300, 200}; // pixels
constexpr QSize kScreen{1366, 768};
// A panel along the bottom, as a laptop's desktop has.
constexpr int kPanel = 40;

QByteArray settings(QPoint strip, const QByteArray &more = {})
{
    return "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=100\r\nLeft="
           + QByteArray::number(strip.x() * kTwipsPerPixel)
           + "\r\nTop=" + QByteArray::number(strip.y() * kTwipsPerPixel)
           // No such interface: the meter stays off line.
           + "\r\nLanguage=0\r\nAlt=1\r\nLink=kalvine-none0\r\n"
             "\r\n[tarif]\r\n08:00 - 20:00   360,00=1\r\n\r\n[files]\r\n=0\r\n\r\n"
           + more;
}

// A value of a section of a settings file; -1 when it is not there.
int value(const QByteArray &ini, const QByteArray &section, const QByteArray &key)
{
    const int start = ini.indexOf("[" + section + "]\r\n");
    if (start < 0)
        return -1;
    const int end = ini.indexOf("\r\n[", start);
    for (const QByteArray &line : ini.mid(start, end < 0 ? -1 : end - start).split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).trimmed().toInt();
    }
    return -1;
}

// The numbers of a property of the root window or of a window, as xprop
// prints them; none when it is not set.
QList<int> property(const QString &name, qulonglong window = 0)
{
    QStringList arguments = window ? QStringList{QStringLiteral("-id"), QString::number(window)}
                                   : QStringList{QStringLiteral("-root")};
    const Run shown = run(QStringLiteral("xprop"), arguments << name);
    QList<int> numbers;
    // "NAME(CARDINAL) = 0, 0, 1366, 728", "NAME(WINDOW): window id # 0x20020b";
    // "NAME:  not found." when it is not set.
    const int type = shown.out.indexOf(')');
    if (shown.rc != 0 || type < 0)
        return numbers;
    static const QRegularExpression number(QStringLiteral("-?(0x[0-9a-f]+|\\d+)"));
    auto found = number.globalMatch(QString::fromLatin1(shown.out.mid(type + 1)));
    while (found.hasNext())
        numbers.append(found.next().captured().toInt(nullptr, 0));
    return numbers;
}

// A window's place on the screen and size, as xwininfo has them (xdotool
// counts a framed window's offset in its frame twice); empty when it is gone.
QRect placeOnScreen(qulonglong window)
{
    const Run shown = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (shown.rc != 0)
        return {};
    QMap<QByteArray, int> values;
    for (const QByteArray &line : shown.out.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
    }
    return QRect(values.value("Absolute upper-left X"), values.value("Absolute upper-left Y"),
                 values.value("Width"), values.value("Height"));
}

// A window manager as the test starts it.
struct Manager
{
    QString program;
    QStringList arguments;
};

// An X server of the test's own with a window manager on it; DISPLAY names
// it for the test and every program it starts.
class Desk
{
public:
    ~Desk()
    {
        for (QProcess *process : {&m_panel, &m_manager, &m_server}) {
            process->kill();
            process->waitForFinished(kTimeoutMs);
        }
        if (m_display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", m_display);
    }

    // Empty when all is ready, else what went wrong.
    QString start(const Manager &manager)
    {
        m_display = qgetenv("DISPLAY");
        endWithTheTest(m_server);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd 1: Xvfb picks a free display number and prints it when ready.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-dpi"), QStringLiteral("96"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(kScreen.width()).arg(kScreen.height())});
        QDeadlineTimer deadline(kTimeoutMs);
        while (!m_server.canReadLine() && m_server.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        if (!m_server.canReadLine())
            return QStringLiteral("Xvfb did not start");
        qputenv("DISPLAY", ":" + m_server.readLine().trimmed());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No session services: the managers' settings from their defaults.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        endWithTheTest(m_manager);
        m_manager.setProcessEnvironment(environment);
        m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager.start(manager.program, manager.arguments);
        if (!m_manager.waitForStarted())
            return manager.program + QLatin1String(" did not start");
        // A manager is at work once it names its check window on the root.
        while (property(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).isEmpty()) {
            if (deadline.hasExpired() || m_manager.state() != QProcess::Running)
                return manager.program + QLatin1String(" did not take the screen");
            QTest::qWait(100);
        }
        return startPanel();
    }

private:
    // A window that keeps the bottom of the screen for itself, as a panel
    // does: the managers leave it out of the work area.
    QString startPanel()
    {
        endWithTheTest(m_panel);
        m_panel.start(QStringLiteral("xmessage"),
                      {QStringLiteral("-title"), QStringLiteral("kalvine-panel"),
                       QStringLiteral("panel")});
        QList<qulonglong> found;
        QDeadlineTimer deadline(kTimeoutMs);
        while ((found = search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^kalvine-panel$")}))
                   .isEmpty()
               && !deadline.hasExpired())
            QTest::qWait(100);
        if (found.isEmpty())
            return QStringLiteral("xmessage did not show");
        const QString id = QString::number(found.constFirst());
        const QString strut = QStringLiteral("0,0,0,%1,0,0,0,0,0,0,0,%2")
                                  .arg(kPanel)
                                  .arg(kScreen.width() - 1);
        if (run(QStringLiteral("xprop"),
                {QStringLiteral("-id"), id, QStringLiteral("-f"),
                 QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"),
                 QStringLiteral("-set"), QStringLiteral("_NET_WM_STRUT_PARTIAL"), strut})
                .rc
            != 0)
            return QStringLiteral("the panel's strut could not be set");
        while (workArea().height() != kScreen.height() - kPanel) {
            if (deadline.hasExpired())
                return QStringLiteral("the manager did not take the panel out of the work area");
            QTest::qWait(100);
        }
        return {};
    }

public:
    static QRect workArea()
    {
        const QList<int> area = property(QStringLiteral("_NET_WORKAREA"));
        return area.size() >= 4 ? QRect(area[0], area[1], area[2], area[3]) : QRect();
    }

private:
    QByteArray m_display;
    QProcess m_server;
    QProcess m_manager;
    QProcess m_panel;
};

} // namespace

class TestWindowManagers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dragLandsUnderThePointer_data() { managers(); }
    void dragLandsUnderThePointer();
    void exitsKeepThePlace_data() { managers(); }
    void exitsKeepThePlace();
    void statisticsOpensInsideTheWorkArea_data() { managers(); }
    void statisticsOpensInsideTheWorkArea();

private:
    void managers();
    void startDesk();
    void startMeter(const QByteArray &ini);
    void terminate();
    QByteArray stored() const;

    QString m_program;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<Desk> m_desk;
    QProcess m_process;
    qulonglong m_strip = 0;
};

void TestWindowManagers::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "xprop", "xwininfo", "xmessage"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QLatin1String(tool)
                             + QLatin1String(" is not installed (packages xvfb, xdotool, x11-utils)")));
    }
    m_program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    QVERIFY2(QFile::exists(m_program), "build/kalvine is missing");
}

void TestWindowManagers::managers()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("openbox") << QStringLiteral("openbox") << QStringList{QStringLiteral("--sm-disable")};
    QTest::newRow("metacity") << QStringLiteral("metacity")
                              << QStringList{QStringLiteral("--sm-disable")};
    QTest::newRow("mutter") << QStringLiteral("mutter")
                            << QStringList{QStringLiteral("--x11"), QStringLiteral("--sm-disable")};
}

void TestWindowManagers::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::copy(m_program, m_dir->filePath(QStringLiteral("kalvine"))));
    m_strip = 0;
}

void TestWindowManagers::cleanup()
{
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    m_desk.reset();
}

void TestWindowManagers::startDesk()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    if (QStandardPaths::findExecutable(program).isEmpty())
        QSKIP(qPrintable(program + QLatin1String(" is not installed (package ") + program
                         + QLatin1Char(')')));
    m_desk.reset(new Desk);
    const QString failed = m_desk->start({program, arguments});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// Starts the meter on these settings and waits until its strip shows.
void TestWindowManagers::startMeter(const QByteArray &ini)
{
    if (!ini.isEmpty())
        QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("kalvine.ini")), ini));
    m_process.setProgram(m_dir->filePath(QStringLiteral("kalvine")));
    m_process.setWorkingDirectory(m_dir->path());
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_process);
    m_process.start();
    QVERIFY(m_process.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(m_process.processId()).size(), 1, kTimeoutMs);
    m_strip = windowsOf(m_process.processId()).constFirst();
}

// SIGTERM is the meter's normal exit: it stores the balance and the place.
void TestWindowManagers::terminate()
{
    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    QVERIFY(m_process.waitForFinished(kTimeoutMs));
    QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process.exitCode(), 0);
}

QByteArray TestWindowManagers::stored() const
{
    return readBytes(m_dir->filePath(QStringLiteral("kalvine.ini")));
}

// Two drags in a row, as a hand makes them: the strip moves by exactly what
// the pointer moved, and the exit stores where it stands.
void TestWindowManagers::dragLandsUnderThePointer()
{
    CHECKED(startDesk());
    CHECKED(startMeter(settings(kStored)));
    QTRY_COMPARE_WITH_TIMEOUT(geometry(m_strip).topLeft(), kStored, kTimeoutMs);
    QPoint place = kStored;
    for (const QPoint offset : {QPoint(200, 200), QPoint(-150, 60)}) {
        const QPoint from = place + QPoint(40, 8);
        QStringList drag{QStringLiteral("mousemove"), QString::number(from.x()),
                         QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = from + offset * step / 8;
            drag << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
                 << QStringLiteral("sleep") << QStringLiteral("0.05");
        }
        drag << QStringLiteral("mouseup") << QStringLiteral("1");
        QCOMPARE(xdotool(drag).rc, 0);
        place += offset;
        QTRY_COMPARE_WITH_TIMEOUT(geometry(m_strip).topLeft(), place, kTimeoutMs);
    }
    CHECKED(terminate());
    QCOMPARE(value(stored(), "other", "Left"), place.x() * kTwipsPerPixel);
    QCOMPARE(value(stored(), "other", "Top"), place.y() * kTwipsPerPixel);

    // The next start puts it there.
    CHECKED(startMeter({}));
    QTRY_COMPARE_WITH_TIMEOUT(geometry(m_strip).topLeft(), place, kTimeoutMs);
    CHECKED(terminate());
}

// Five runs without a drag, each ended at once or after a few seconds'
// ticks: every exit stores the place the strip stands at.
void TestWindowManagers::exitsKeepThePlace()
{
    CHECKED(startDesk());
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("kalvine.ini")), settings(kStored)));
    for (int exit = 1; exit <= 5; ++exit) {
        CHECKED(startMeter({}));
        QTRY_COMPARE_WITH_TIMEOUT(geometry(m_strip).topLeft(), kStored, kTimeoutMs);
        // Some exits after checkpoints' ticks, some before the first.
        if (exit % 2 == 0)
            QTest::qWait(2500);
        CHECKED(terminate());
        QVERIFY2(value(stored(), "other", "Left") == kStored.x() * kTwipsPerPixel
                     && value(stored(), "other", "Top") == kStored.y() * kTwipsPerPixel,
                 qPrintable(QStringLiteral("exit %1 stored %2,%3")
                                .arg(exit)
                                .arg(value(stored(), "other", "Left"))
                                .arg(value(stored(), "other", "Top"))));
    }
}

// A place stored on a larger monitor, partly beyond the right and the bottom
// edges and under the panel: the window opens wholly inside the work area,
// its frame and title bar included.
void TestWindowManagers::statisticsOpensInsideTheWorkArea()
{
    CHECKED(startDesk());
    const QRect storedPlace(900, 500, 800, 500); // pixels
    const QByteArray statistics = "[statistics]\r\nLeft="
                                  + QByteArray::number(storedPlace.x() * kTwipsPerPixel)
                                  + "\r\nTop=" + QByteArray::number(storedPlace.y() * kTwipsPerPixel)
                                  + "\r\nWidth=" + QByteArray::number(storedPlace.width() * kTwipsPerPixel)
                                  + "\r\nHeight="
                                  + QByteArray::number(storedPlace.height() * kTwipsPerPixel)
                                  + "\r\n\r\n";
    CHECKED(startMeter(settings(kStored, statistics)));
    const Run asked = run(m_dir->filePath(QStringLiteral("kalvine")), {QStringLiteral("--statistics")});
    QCOMPARE(asked.rc, 0);
    QList<qulonglong> windows;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(windows = titled(m_process.processId(), QStringLiteral("Statistics"))).isEmpty(),
        kTimeoutMs);
    const qulonglong window = windows.constFirst();
    const QRect area = Desk::workArea();
    QCOMPARE(area, QRect(QPoint(0, 0), kScreen - QSize(0, kPanel)));
    auto frame = [window] {
        const QRect client = placeOnScreen(window);
        const QList<int> extents = ::property(QStringLiteral("_NET_FRAME_EXTENTS"), window);
        if (extents.size() < 4)
            return client;
        return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(area.contains(frame()),
                              qPrintable(QStringLiteral("the frame stands at %1,%2 %3x%4")
                                             .arg(frame().x())
                                             .arg(frame().y())
                                             .arg(frame().width())
                                             .arg(frame().height())),
                              kTimeoutMs);
    CHECKED(terminate());
}

QTEST_GUILESS_MAIN(TestWindowManagers)
#include "TestWindowManagers.moc"
