// The real kalvine program in a Wayland session of KDE Plasma 5.27 as far as
// its hot keys go: the real portal stack (xdg-desktop-portal,
// xdg-desktop-portal-kde, kglobalaccel5) on a display and a session bus of
// the test's own. Each shortcut is fired through kglobalaccel's D-Bus call,
// with no key pressed, so only the portal can bring it to the program.
#include "../support/KdePortal.h"
#include "../support/RealProgram.h"
#include "../support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

constexpr int kTimeoutMs = 30000;

// Hot keys only (Alt=2), English, off line: Ctrl+Shift+O may open the options.
const QByteArray kSettings = "[ostatok]\r\nOstR=100\r\nOstK=00\r\n\r\n"
                             "[show]\r\nTime=1\r\nMoney=1\r\nOstat=1\r\nTsys=1\r\n\r\n"
                             "[other]\r\nKor=100\r\nLeft=1500\r\nTop=1500\r\nLanguage=0\r\nAlt=2\r\n"
                             "Link=kalvine-none0\r\n\r\n"
                             "[tarif]\r\n08:00 - 20:00   360,00=1\r\n\r\n[files]\r\n=0\r\n\r\n";

} // namespace

class TestKdePortalProgram : public QObject
{
    Q_OBJECT

private slots:
    void optionsAndHelpFromThePortal();
};

void TestKdePortalProgram::optionsAndHelpFromThePortal()
{
    if (const QString missing = KdePortal::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
    const QString program = QStringLiteral(KALVINE_BUILD_DIR "/kalvine");
    QVERIFY2(QFile::exists(program), "build/kalvine is missing");
    KdePortal stack;
    QVERIFY2(stack.up(), qPrintable(stack.problem()));
    // xdotool looks for the windows on the stack's display.
    qputenv("DISPLAY", stack.display());
    auto logs = qScopeGuard([&stack] {
        if (QTest::currentTestFailed())
            qWarning().noquote() << stack.logs();
    });

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::copy(program, dir.filePath(QStringLiteral("kalvine"))));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("kalvine.ini")), kSettings));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("HelpE.htm")), "<html><body>Kalvine</body></html>\n"));
    // Qt opens a local page outside a known desktop with xdg-open from PATH.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString marker = dir.filePath(QStringLiteral("opened"));
    QVERIFY(QDir().mkpath(bin));
    const QString opener = QDir(bin).filePath(QStringLiteral("xdg-open"));
    QVERIFY(writeBytes(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.toLocal8Bit()
                                   + ".part' && mv '" + marker.toLocal8Bit() + ".part' '"
                                   + marker.toLocal8Bit() + "'\n"));
    QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = stack.environment();
    // A Wayland session with XWayland: the meter runs on X11 and asks the portal.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-kalvine-test"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("PATH"), bin + u':' + env.value(QStringLiteral("PATH")));
    QProcess meter;
    meter.setProgram(dir.filePath(QStringLiteral("kalvine")));
    meter.setWorkingDirectory(dir.path());
    meter.setProcessEnvironment(env);
    meter.setProcessChannelMode(QProcess::ForwardedChannels);
    endWithTheTest(meter);
    meter.start();
    QVERIFY(meter.waitForStarted());
    auto stop = qScopeGuard([&meter] {
        meter.terminate();
        if (!meter.waitForFinished(20000))
            meter.kill();
    });

    QString component;
    QVERIFY2(KdePortal::waitFor(
                 [&] {
                     component = stack.componentWith({"options", "disconnect", "help"});
                     return !component.isEmpty() && stack.active(component);
                 },
                 kTimeoutMs),
             "the meter's shortcuts were not bound in kglobalaccel");
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(meter.processId()).size(), 1, kTimeoutMs);
    QVERIFY(titled(meter.processId(), QStringLiteral("Options")).isEmpty());

    QVERIFY(stack.invoke(component, QStringLiteral("options")));
    QTRY_COMPARE_WITH_TIMEOUT(titled(meter.processId(), QStringLiteral("Options")).size(), 1,
                              kTimeoutMs);

    QVERIFY(!QFile::exists(marker));
    QVERIFY(stack.invoke(component, QStringLiteral("help")));
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker), "nothing ran the xdg-open put in front of PATH",
                              kTimeoutMs);
    const QUrl opened(QString::fromLocal8Bit(readBytes(marker).trimmed()));
    QCOMPARE(QFileInfo(opened.toLocalFile()).canonicalFilePath(),
             QFileInfo(dir.filePath(QStringLiteral("HelpE.htm"))).canonicalFilePath());
    QCOMPARE(meter.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestKdePortalProgram)
#include "TestKdePortalProgram.moc"
