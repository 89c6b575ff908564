// Runs on the display the test command provides (Xvfb) and types on it with
// xdotool, which sends keys through the XTEST extension as a keyboard would.
// xdotool presses the left Ctrl or Shift along with a right one, so which
// side is which is left to TestHotKeyState.
//
// Each sequence ends with Ctrl+Shift+H: X delivers keys in order, so once that
// one arrives, everything the sequence fired has arrived too, and the list of
// combinations can be compared whole, with no waiting for nothing to happen.
#include "platform/XInputHotKeys.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

namespace {

constexpr int kTimeoutMs = 5000;

QString letterOf(HotKeys::Combination combination)
{
    switch (combination) {
    case HotKeys::Combination::Options: return QStringLiteral("O");
    case HotKeys::Combination::Disconnect: return QStringLiteral("D");
    case HotKeys::Combination::Help: return QStringLiteral("H");
    }
    return QStringLiteral("?");
}

QString lettersOf(const QSignalSpy &spy)
{
    QStringList letters;
    for (const QList<QVariant> &arguments : spy)
        letters << letterOf(arguments.at(0).value<HotKeys::Combination>());
    return letters.join(u' ');
}

// Runs one program to its end; its standard output, or nothing when it could
// not start, failed or took longer than the bounded wait.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                              const QString &display = qEnvironmentVariable("DISPLAY"))
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Runs xdotool once per command of a list such as "keydown ctrl; key o".
bool type(const QString &commands, const QString &display = qEnvironmentVariable("DISPLAY"))
{
    for (const QString &command : commands.split(u';', Qt::SkipEmptyParts)) {
        if (!run(QStringLiteral("xdotool"), command.split(u' ', Qt::SkipEmptyParts), display))
            return false;
    }
    return true;
}

// An Xvfb of the test's own, for what would disturb the shared display:
// changing its layout, stopping it.
class OwnServer
{
public:
    OwnServer()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd 1: Xvfb picks a free display number and prints it when ready.
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("640x480x24")});
    }
    ~OwnServer()
    {
        m_process.kill();
        m_process.waitForFinished(kTimeoutMs);
    }

    // The display's name once the server is ready, or nothing.
    QString waitForDisplay()
    {
        QDeadlineTimer deadline(kTimeoutMs);
        while (!m_process.canReadLine()
               && m_process.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        if (!m_process.canReadLine())
            return {};
        return u':' + QString::fromLatin1(m_process.readLine().trimmed());
    }

    bool stop()
    {
        m_process.terminate();
        return m_process.waitForFinished(kTimeoutMs);
    }

private:
    QProcess m_process;
};

// xev's window with the focus, standing for any other program on a display.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &display)
        : m_display(display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_xev.setProcessEnvironment(env);
        m_xev.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~OtherProgram()
    {
        m_xev.kill();
        m_xev.waitForFinished(kTimeoutMs);
    }

    // Opens the window and gives it the focus: false when either failed.
    bool focus()
    {
        const QString title =
            QStringLiteral("kalvine-hot-keys-focus-%1").arg(QCoreApplication::applicationPid());
        m_xev.start(QStringLiteral("xev"), {QStringLiteral("-name"), title,
                                            QStringLiteral("-event"), QStringLiteral("keyboard")});
        if (!m_xev.waitForStarted(kTimeoutMs))
            return false;
        const std::optional<QByteArray> found =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title},
                m_display);
        if (!found)
            return false;
        const QString window = QString::fromLatin1(found->trimmed()).section(u'\n', 0, 0);
        if (!type(QStringLiteral("windowfocus --sync ") + window, m_display))
            return false;
        const std::optional<QByteArray> focused =
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, m_display);
        return focused && focused->trimmed() == window.toLatin1();
    }

    // What xev printed since the last call.
    QByteArray printed() { return m_xev.readAllStandardOutput(); }

private:
    QString m_display;
    QProcess m_xev;
};

} // namespace

class TestXInputHotKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unavailableWithoutServer_data();
    void unavailableWithoutServer();
    void typedSequences_data();
    void typedSequences();
    void seenWhileAnotherProgramHasTheFocus();
    void layouts_data();
    void layouts();
    void serverGoingAwaySwitchesOff();

private:
    bool skipWithoutX();
    bool skipWithoutOwnServer();

    QByteArray m_display;
    bool m_hadDisplay = false;
};

void TestXInputHotKeys::init()
{
    m_hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    m_display = qgetenv("DISPLAY");
}

void TestXInputHotKeys::cleanup()
{
    if (m_hadDisplay)
        qputenv("DISPLAY", m_display);
    else
        qunsetenv("DISPLAY");
}

bool TestXInputHotKeys::skipWithoutX()
{
    if (m_display.isEmpty()) {
        QTest::qSkip("DISPLAY is empty: run this test under xvfb-run", __FILE__, __LINE__);
        return true;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        QTest::qSkip("xdotool is not installed: it types the keys", __FILE__, __LINE__);
        return true;
    }
    return false;
}

bool TestXInputHotKeys::skipWithoutOwnServer()
{
    for (const char *program : {"Xvfb", "xdotool", "setxkbmap", "xev"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            QTest::qSkip(qPrintable(QStringLiteral("%1 is not installed: the test runs a server "
                                                   "of its own and types on it")
                                        .arg(QLatin1String(program))),
                         __FILE__, __LINE__);
            return true;
        }
    }
    return false;
}

void TestXInputHotKeys::unavailableWithoutServer_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("no DISPLAY") << false << QByteArray();
    QTest::newRow("empty DISPLAY") << true << QByteArray();
    QTest::newRow("no server on that display") << true << QByteArray(":4093");
    QTest::newRow("not a display name") << true << QByteArray("nonsense");
}

void TestXInputHotKeys::unavailableWithoutServer()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, display);
    if (set)
        qputenv("DISPLAY", display);
    else
        qunsetenv("DISPLAY");

    const XInputHotKeys keys;
    QVERIFY(!keys.available());
}

void TestXInputHotKeys::typedSequences_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("fired");

    QTest::newRow("ctrl+shift+o") << "key ctrl+shift+o" << "O";
    QTest::newRow("ctrl+shift+d") << "key ctrl+shift+d" << "D";
    QTest::newRow("ctrl+shift+h") << "key ctrl+shift+h" << "H";
    QTest::newRow("shift, ctrl, letter")
        << "keydown shift; keydown ctrl; keydown d; keyup d; keyup ctrl; keyup shift" << "D";
    QTest::newRow("letter first")
        << "keydown o; keydown ctrl; keydown shift; keyup shift; keyup ctrl; keyup o" << "O";
    QTest::newRow("ctrl, letter, shift")
        << "keydown ctrl; keydown h; keydown shift; keyup h; keyup shift; keyup ctrl" << "H";
    QTest::newRow("held letter pressed again")
        << "keydown ctrl+shift+o; keydown o; keydown o; keyup o; keyup shift; keyup ctrl" << "O";
    QTest::newRow("released and pressed again")
        << "keydown ctrl+shift; key d; key d; keyup shift; keyup ctrl" << "D D";
    QTest::newRow("one of two shift keys released")
        << "keydown ctrl+Shift_L+Shift_R; keyup Shift_L; key o; keyup Shift_R; keyup ctrl" << "O";
    QTest::newRow("without shift") << "key ctrl+o; key ctrl+d" << "";
    QTest::newRow("without ctrl") << "key shift+o; key o" << "";
    QTest::newRow("with alt") << "key ctrl+shift+alt+o" << "";
    QTest::newRow("with super") << "key ctrl+shift+super+d" << "";
    QTest::newRow("other letter") << "key ctrl+shift+x; key ctrl+shift+p" << "";
}

void TestXInputHotKeys::typedSequences()
{
    if (skipWithoutX())
        return;
    QFETCH(QString, commands);
    QFETCH(QString, fired);

    XInputHotKeys keys;
    QVERIFY(keys.available());
    QSignalSpy spy(&keys, &HotKeys::pressed);
    QVERIFY(type(commands + QStringLiteral("; key ctrl+shift+h")));
    const QString expected = (fired + QStringLiteral(" H")).trimmed();
    QTRY_VERIFY2_WITH_TIMEOUT(spy.count() >= expected.split(u' ').size(),
                              qPrintable(QStringLiteral("only \"%1\" came").arg(lettersOf(spy))),
                              kTimeoutMs);
    QCOMPARE(lettersOf(spy), expected);
}

// xev stands for any other program: while its window has the focus the keys
// are still seen here, and xev still receives them, since nothing grabs them.
void TestXInputHotKeys::seenWhileAnotherProgramHasTheFocus()
{
    if (skipWithoutX())
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("xev")).isEmpty())
        QSKIP("xev (x11-utils) is not installed: its window takes the focus");

    OtherProgram xev(QString::fromLocal8Bit(m_display));
    QVERIFY2(xev.focus(), "xev's window did not appear or take the focus");

    XInputHotKeys keys;
    QVERIFY(keys.available());
    QSignalSpy spy(&keys, &HotKeys::pressed);
    QVERIFY(type(QStringLiteral("key ctrl+shift+d")));
    QVERIFY(spy.wait(kTimeoutMs));
    QCOMPARE(lettersOf(spy), QStringLiteral("D"));

    // xev names the key by what it types, Shift being down: "keysym 0x44, D".
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT((printed += xev.printed()).contains("(keysym 0x44, D)"),
                             kTimeoutMs);
}

// The letters follow the layout in force, or the US places of O, D and H when
// it has no Latin letters, and after a layout change the new layout: each row
// types Ctrl+Shift+H before the change, so the old layout has been read by
// then. Another program's window has the focus throughout.
void TestXInputHotKeys::layouts_data()
{
    QTest::addColumn<QStringList>("layout");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("fired");

    // Russian letters on the O, D and H keys; Cyrillic O is on the J key.
    QTest::newRow("ru,us")
        << QStringList{QStringLiteral("-layout"), QStringLiteral("ru,us")}
        << "key ctrl+shift+Cyrillic_shcha; key ctrl+shift+Cyrillic_ve; "
           "key ctrl+shift+Cyrillic_o; key ctrl+shift+Cyrillic_er"
        << "O D H";
    // Without Latin letters the keys on the US places of O, D and H count.
    QTest::newRow("ru")
        << QStringList{QStringLiteral("-layout"), QStringLiteral("ru")}
        << "key ctrl+shift+Cyrillic_shcha; key ctrl+shift+Cyrillic_ve; "
           "key ctrl+shift+Cyrillic_o; key ctrl+shift+Cyrillic_er"
        << "O D H";
    // Dvorak puts O where US has S, and R where US has O.
    QTest::newRow("us dvorak")
        << QStringList{QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"),
                       QStringLiteral("dvorak")}
        << "key ctrl+shift+r; key ctrl+shift+o; key ctrl+shift+d; key ctrl+shift+h"
        << "O D H";
}

void TestXInputHotKeys::layouts()
{
    if (skipWithoutOwnServer())
        return;
    QFETCH(QStringList, layout);
    QFETCH(QString, commands);
    QFETCH(QString, fired);

    OwnServer server;
    const QString display = server.waitForDisplay();
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    qputenv("DISPLAY", display.toLatin1());
    OtherProgram xev(display);
    QVERIFY2(xev.focus(), "xev's window did not appear or take the focus");

    XInputHotKeys keys;
    QVERIFY(keys.available());
    QSignalSpy spy(&keys, &HotKeys::pressed);
    QVERIFY(type(QStringLiteral("key ctrl+shift+h"), display));
    QVERIFY(spy.wait(kTimeoutMs));

    QVERIFY(run(QStringLiteral("setxkbmap"), layout, display));
    QVERIFY(type(commands, display));
    const QString expected = QStringLiteral("H ") + fired;
    QTRY_VERIFY2_WITH_TIMEOUT(spy.count() >= expected.split(u' ').size(),
                              qPrintable(QStringLiteral("only \"%1\" came").arg(lettersOf(spy))),
                              kTimeoutMs);
    QCOMPARE(lettersOf(spy), expected);
}

// Xlib would end the whole program on the closed connection of a server that
// went away; the hot keys only switch off.
void TestXInputHotKeys::serverGoingAwaySwitchesOff()
{
    if (skipWithoutOwnServer())
        return;

    OwnServer server;
    const QString display = server.waitForDisplay();
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    qputenv("DISPLAY", display.toLatin1());

    XInputHotKeys keys;
    QVERIFY(keys.available());
    QSignalSpy spy(&keys, &HotKeys::pressed);
    QVERIFY(type(QStringLiteral("key ctrl+shift+o"), display));
    QVERIFY(spy.wait(kTimeoutMs));
    QCOMPARE(lettersOf(spy), QStringLiteral("O"));

    QVERIFY(server.stop());
    QTRY_VERIFY_WITH_TIMEOUT(!keys.available(), kTimeoutMs);
}

QTEST_GUILESS_MAIN(TestXInputHotKeys)
#include "TestXInputHotKeys.moc"
