#pragma once

// What the tests that run the real kalvine program share: its log read back,
// the children started beside it, and the windows on the test command's
// virtual screen (Xvfb, no window manager) found and focused through xdotool.
#include "TestFiles.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

// Runs a helper that checks with QVERIFY and the like, and ends the test
// function when the helper failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// The lines of kalvine.log in the folder, each with its "\r".
inline QList<QByteArray> logLines(const QString &dir)
{
    QList<QByteArray> lines = readBytes(dir + QLatin1String("/kalvine.log")).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

inline bool logEndsWith(const QString &dir, const QByteArray &event)
{
    const QList<QByteArray> lines = logLines(dir);
    return !lines.isEmpty() && lines.last().endsWith(" - " + event + '\r');
}

// A child of the test that the kernel ends when the test ends, however it
// ends: nothing it starts may stay running.
inline void endWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

struct Run
{
    int rc = -1; // -1 when it crashed or did not end in 10 seconds
    QByteArray out;
};

// A short command, run to its end; its standard error goes to the test's.
inline Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.rc = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

inline Run xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// An X server started without -noreset resets itself whenever its last
// client leaves, and drops the connections that come during the reset:
// between two tests the meter or xdotool would find no display now and then.
// One client kept connected for the whole run stops the resets; this xdotool
// prints the pointer's place once connected, then waits. False when it could
// not stay connected.
inline bool keepDisplay(QProcess &keeper)
{
    endWithTheTest(keeper);
    for (int attempt = 0; attempt < 5 && keeper.state() != QProcess::Running; ++attempt) {
        keeper.start(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"),
                                                 QStringLiteral("sleep"), QStringLiteral("3600")});
        if (keeper.waitForStarted() && keeper.waitForReadyRead(10000))
            break;
        keeper.kill();
        keeper.waitForFinished();
    }
    return keeper.state() == QProcess::Running;
}

// The windows an xdotool search finds now; none when it finds nothing.
inline QList<qulonglong> search(const QStringList &conditions)
{
    QList<qulonglong> windows;
    const Run found = xdotool(QStringList{QStringLiteral("search")} + conditions);
    if (found.rc != 0)
        return windows;
    for (const QByteArray &line : found.out.split('\n')) {
        if (!line.trimmed().isEmpty())
            windows.append(line.trimmed().toULongLong());
    }
    return windows;
}

// The visible windows of a process.
inline QList<qulonglong> windowsOf(qint64 pid)
{
    return search({QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
}

// The visible windows of a process with exactly this title.
inline QList<qulonglong> titled(qint64 pid, const QString &title)
{
    // --all: xdotool otherwise takes a window that meets any one condition.
    return search({QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                   QString::number(pid), QStringLiteral("--name"),
                   QLatin1Char('^') + title + QLatin1Char('$')});
}

// A window's place and size on the screen; an empty rectangle when it is gone.
inline QRect geometry(qulonglong window)
{
    const Run shown = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                               QString::number(window)});
    if (shown.rc != 0)
        return {};
    QMap<QByteArray, int> values;
    for (const QByteArray &line : shown.out.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).trimmed().toInt());
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

// Another program's window, started in `other` and given the keyboard focus;
// 0 when that fails.
inline qulonglong focusOtherWindow(QProcess &other)
{
    endWithTheTest(other);
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-center"), QStringLiteral("-title"), QStringLiteral("kalvine-other"),
                 QStringLiteral("hello")});
    if (!other.waitForStarted())
        return 0;
    const QStringList byTitle{QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                              QStringLiteral("^kalvine-other$")};
    QElapsedTimer watch;
    watch.start();
    QList<qulonglong> found;
    while ((found = search(byTitle)).isEmpty() && watch.elapsed() < 20000)
        QTest::qWait(50);
    if (found.isEmpty())
        return 0;
    const qulonglong window = found.constFirst();
    // No window manager: windowactivate has nobody to ask, so the focus is
    // set directly.
    const Run focus = xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                               QString::number(window)});
    const Run focused = xdotool({QStringLiteral("getwindowfocus")});
    if (focus.rc != 0 || focused.out.trimmed().toULongLong() != window)
        return 0;
    return window;
}
