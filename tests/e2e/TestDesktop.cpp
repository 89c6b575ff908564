// The real kalvine binary driven with the mouse and the keyboard as a user
// drives it, on the test command's virtual screen (Xvfb, no window manager):
// a drag of the strip, its pop-up menu, the hot keys from another program's
// window and a double-click that opens the help page.
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

// The strip is placed in twips; at the 96 dpi that Qt assumes on the X
// server of the test command, a pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
constexpr int kLeftTwips = 1500;
constexpr int kTopTwips = 1500;
// A counter is 1245 twips wide (83 px), the strip 255 twips high (17 px).
constexpr int kCounterWidth = 83;
constexpr int kStripHeight = 17;

QByteArray settings(int alt)
{
    return "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
           "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
           "[other]\r\nKor=100\r\nLeft="
           + QByteArray::number(kLeftTwips) + "\r\nTop=" + QByteArray::number(kTopTwips)
           + "\r\nLanguage=0\r\nAlt=" + QByteArray::number(alt)
           // An interface that does not exist keeps the meter off line, so
           // the options may open.
           + "\r\nLink=kalvine-none0\r\n"
             "\r\n[tarif]\r\n08:00 - 20:00   360,00=1\r\n\r\n[files]\r\n=0\r\n\r\n";
}

QPoint pointer()
{
    const Run run = xdotool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    static const QRegularExpression place(QStringLiteral("X=(-?\\d+)\\s+Y=(-?\\d+)"));
    const QRegularExpressionMatch match = place.match(QString::fromLatin1(run.out));
    return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt())
                            : QPoint(-1, -1);
}

// A value of section [other] of a settings file; -1 when it is not there.
int otherValue(const QByteArray &ini, const QByteArray &key)
{
    const int section = ini.indexOf("[other]\r\n");
    if (section < 0)
        return -1;
    const int end = ini.indexOf("\r\n[", section);
    const QByteArray other = ini.mid(section, end < 0 ? -1 : end - section);
    for (const QByteArray &line : other.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).trimmed().toInt();
    }
    return -1;
}

// True when `shown` stays false for the whole of `ms`; false as soon as it
// turns true. Nothing tells when a key that must have no effect has been
// dealt with, so only a bounded watch can show that nothing came of it.
bool staysFalse(const std::function<bool()> &shown, int ms)
{
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < ms) {
        if (shown())
            return false;
        QTest::qWait(50);
    }
    return !shown();
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dragMovesTheStripAndExitStoresItsPlace();
    void rightClickOpensTheMenuUnderThePointer();
    void optionsEntryOfTheMenuOpensTheOptions();
    void hotKeyOpensTheOptionsFromAnotherWindow();
    void hotKeyDoesNothingWithDoubleClicksOnly();
    void doubleClickOnBalanceOpensTheHelpPage();

private:
    void start(int alt, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    void terminate();
    QList<qulonglong> meterWindows();
    QList<qulonglong> optionsWindows();
    QPoint counterCentre(int index) const;
    void click(QPoint at, const QString &button, int repeat = 1);
    qulonglong focusOtherWindow();

    QString m_program;
    QScopedPointer<QTemporaryDir> m_dir;
    QProcess m_keeper;
    QProcess m_process;
    QProcess m_other;
    qulonglong m_strip = 0;
    QRect m_stripPlace;
};

void TestDesktop::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no display: the test command runs these under Xvfb");
    for (const QString &tool : {QStringLiteral("xdotool"), QStringLiteral("xmessage")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QLatin1String(" is not installed (packages xdotool, x11-utils)")));
    }
    m_program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    QVERIFY2(QFile::exists(m_program), "build/kalvine is missing");

    QVERIFY2(keepDisplay(m_keeper), "xdotool could not stay connected to the display");
}

void TestDesktop::cleanupTestCase()
{
    m_keeper.kill();
    m_keeper.waitForFinished();
}

void TestDesktop::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::copy(m_program, m_dir->filePath(QStringLiteral("kalvine"))));
    m_strip = 0;
    m_stripPlace = {};
}

void TestDesktop::cleanup()
{
    // A drag cut short by a failure must not leave the button held for the
    // next test.
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(20000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    if (m_other.state() != QProcess::NotRunning) {
        m_other.kill();
        m_other.waitForFinished();
    }
}

// Starts the meter with the given Alt and waits until its strip shows.
void TestDesktop::start(int alt, const QProcessEnvironment &environment)
{
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("kalvine.ini")), settings(alt)));
    m_process.setProgram(m_dir->filePath(QStringLiteral("kalvine")));
    m_process.setWorkingDirectory(m_dir->path());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(m_process);
    m_process.start();
    QVERIFY(m_process.waitForStarted());

    // The strip is the meter's only window on the screen after start-up.
    QTRY_COMPARE_WITH_TIMEOUT(meterWindows().size(), 1, 20000);
    m_strip = meterWindows().constFirst();
    m_stripPlace = geometry(m_strip);
    QVERIFY2(m_stripPlace.topLeft()
                 == QPoint(kLeftTwips / kTwipsPerPixel, kTopTwips / kTwipsPerPixel)
             && m_stripPlace.height() == kStripHeight,
             qPrintable(QStringLiteral("the strip shows at %1,%2 %3x%4; these tests take 96 dpi, "
                                       "15 twips a pixel")
                            .arg(m_stripPlace.x())
                            .arg(m_stripPlace.y())
                            .arg(m_stripPlace.width())
                            .arg(m_stripPlace.height())));
    QVERIFY(m_stripPlace.width() >= 4 * kCounterWidth);
}

// SIGTERM is the meter's normal exit: it stores the balance and the place.
void TestDesktop::terminate()
{
    QVERIFY(::kill(pid_t(m_process.processId()), SIGTERM) == 0);
    QVERIFY(m_process.waitForFinished(20000));
    QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process.exitCode(), 0);
}

QList<qulonglong> TestDesktop::meterWindows()
{
    return windowsOf(m_process.processId());
}

QList<qulonglong> TestDesktop::optionsWindows()
{
    return titled(m_process.processId(), QStringLiteral("Options"));
}

// The middle of a counter, 0 for the leftmost, as the strip shows at start.
QPoint TestDesktop::counterCentre(int index) const
{
    return m_stripPlace.topLeft() + QPoint(index * kCounterWidth + kCounterWidth / 2, kStripHeight / 2);
}

void TestDesktop::click(QPoint at, const QString &button, int repeat)
{
    const Run run = xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                             QString::number(at.y()), QStringLiteral("click"),
                             QStringLiteral("--repeat"), QString::number(repeat),
                             QStringLiteral("--delay"), QStringLiteral("60"), button});
    QCOMPARE(run.rc, 0);
}

// Another program's window, given the keyboard focus; 0 when that fails.
qulonglong TestDesktop::focusOtherWindow()
{
    return ::focusOtherWindow(m_other);
}

void TestDesktop::dragMovesTheStripAndExitStoresItsPlace()
{
    CHECKED(start(1));
    const QPoint from = counterCentre(0);
    const auto release = qScopeGuard([] { xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}); });
    QStringList drag{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                     QStringLiteral("mousedown"), QStringLiteral("1")};
    // The pointer goes by (+120, +80) in four steps, as a hand moves it.
    for (int step = 1; step <= 4; ++step) {
        drag << QStringLiteral("mousemove") << QString::number(from.x() + 30 * step)
             << QString::number(from.y() + 20 * step);
    }
    drag << QStringLiteral("mouseup") << QStringLiteral("1");
    QCOMPARE(xdotool(drag).rc, 0);

    const QPoint moved = m_stripPlace.topLeft() + QPoint(120, 80);
    QTRY_COMPARE_WITH_TIMEOUT(geometry(m_strip).topLeft(), moved, 10000);
    QCOMPARE(geometry(m_strip).size(), m_stripPlace.size());
    QCOMPARE(m_process.state(), QProcess::Running);

    CHECKED(terminate());
    const QByteArray stored = readBytes(m_dir->filePath(QStringLiteral("kalvine.ini")));
    QCOMPARE(otherValue(stored, "Left"), kLeftTwips + 120 * kTwipsPerPixel);
    QCOMPARE(otherValue(stored, "Top"), kTopTwips + 80 * kTwipsPerPixel);
}

void TestDesktop::rightClickOpensTheMenuUnderThePointer()
{
    CHECKED(start(1));
    const QPoint at = counterCentre(1);
    CHECKED(click(at, QStringLiteral("3")));

    // The menu is a window of its own, at the pointer.
    QTRY_COMPARE_WITH_TIMEOUT(meterWindows().size(), 2, 10000);
    QList<qulonglong> windows = meterWindows();
    windows.removeAll(m_strip);
    QCOMPARE(windows.size(), 1);
    const qulonglong menu = windows.constFirst();
    const QRect menuPlace = geometry(menu);
    QCOMPARE(menuPlace.topLeft(), at);
    QCOMPARE(pointer(), at);
    QVERIFY(optionsWindows().isEmpty());
    QCOMPARE(geometry(m_strip), m_stripPlace);

    // Esc goes to the open menu and closes it; the strip, whose own Esc is
    // Exit, stays where it was and keeps running.
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}).rc, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!meterWindows().contains(menu), 10000);
    QCOMPARE(meterWindows(), QList<qulonglong>{m_strip});
    QCOMPARE(geometry(m_strip), m_stripPlace);
    QCOMPARE(m_process.state(), QProcess::Running);

    CHECKED(terminate());
    const QByteArray stored = readBytes(m_dir->filePath(QStringLiteral("kalvine.ini")));
    QCOMPARE(otherValue(stored, "Left"), kLeftTwips);
    QCOMPARE(otherValue(stored, "Top"), kTopTwips);
    QVERIFY2(readBytes(m_dir->filePath(QStringLiteral("kalvine.log"))).endsWith(" - Unload\r\n"),
             "the meter ended otherwise than by its normal exit");
}

void TestDesktop::optionsEntryOfTheMenuOpensTheOptions()
{
    CHECKED(start(1));
    CHECKED(click(counterCentre(2), QStringLiteral("3")));
    QTRY_COMPARE_WITH_TIMEOUT(meterWindows().size(), 2, 10000);
    QList<qulonglong> windows = meterWindows();
    windows.removeAll(m_strip);
    const QRect menuPlace = geometry(windows.value(0));
    QVERIFY(menuPlace.isValid());

    // Options is the first of the menu's five rows (Options, Disconnect,
    // Help, a separator, Exit): the top eighth of the menu is on it.
    QVERIFY(optionsWindows().isEmpty());
    const QPoint entry = menuPlace.topLeft() + QPoint(menuPlace.width() / 2, menuPlace.height() / 8);
    CHECKED(click(entry, QStringLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(optionsWindows().size(), 1, 10000);
    QCOMPARE(geometry(m_strip), m_stripPlace);
}

void TestDesktop::hotKeyOpensTheOptionsFromAnotherWindow()
{
    CHECKED(start(2));
    const qulonglong other = focusOtherWindow();
    QVERIFY2(other != 0, "xmessage did not show or did not take the focus");
    QVERIFY(optionsWindows().isEmpty());

    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+o")}).rc, 0);
    QTRY_COMPARE_WITH_TIMEOUT(optionsWindows().size(), 1, 10000);
}

void TestDesktop::hotKeyDoesNothingWithDoubleClicksOnly()
{
    CHECKED(start(1));
    const qulonglong other = focusOtherWindow();
    QVERIFY2(other != 0, "xmessage did not show or did not take the focus");

    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+o")}).rc, 0);
    QVERIFY2(staysFalse([this] { return !optionsWindows().isEmpty(); }, 2000),
             "Ctrl+Shift+O opened the options with Alt=1");

    // The meter was listening all along: a double-click on the time counter,
    // which Alt=1 keeps, opens them.
    CHECKED(click(counterCentre(0), QStringLiteral("1"), 2));
    QTRY_COMPARE_WITH_TIMEOUT(optionsWindows().size(), 1, 10000);
}

void TestDesktop::doubleClickOnBalanceOpensTheHelpPage()
{
    // Qt opens a local page on X11 without a desktop session with xdg-open
    // from PATH: a script of that name in front of PATH notes what it gets.
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString marker = m_dir->filePath(QStringLiteral("opened"));
    const QString opener = QDir(bin).filePath(QStringLiteral("xdg-open"));
    QVERIFY(writeBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toLocal8Bit()
                                   + ".part' && mv '" + marker.toLocal8Bit() + ".part' '"
                                   + marker.toLocal8Bit() + "'\n"));
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString page = m_dir->filePath(QStringLiteral("HelpE.htm"));
    QVERIFY(writeBytes(page, "<html><body>Kalvine</body></html>\n"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    CHECKED(start(1, environment));
    QVERIFY(!QFile::exists(marker));

    CHECKED(click(counterCentre(2), QStringLiteral("1"), 2));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker), "nothing ran the xdg-open put in front of PATH",
                              10000);
    const QList<QByteArray> arguments = readBytes(marker).trimmed().split('\n');
    QCOMPARE(arguments.size(), 1);
    const QUrl opened(QString::fromLocal8Bit(arguments.constFirst()));
    QVERIFY2(opened.isLocalFile(), arguments.constFirst());
    QCOMPARE(QFileInfo(opened.toLocalFile()).canonicalFilePath(), QFileInfo(page).canonicalFilePath());
    // The double-click opens the page and nothing else.
    QCOMPARE(meterWindows(), QList<qulonglong>{m_strip});
    QCOMPARE(m_process.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "TestDesktop.moc"
