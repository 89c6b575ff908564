#pragma once

// kalvine-traffic of this build, started on a test's bus: ready once it owns
// its name, stopped by SIGTERM as systemd stops it.
#include "platform/AppTrafficWire.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

class TrafficServiceProcess
{
public:
    static QString program() { return QStringLiteral(KALVINE_BUILD_DIR "/kalvine-traffic"); }

    // For a child's modifier: a test that dies takes its children with it,
    // so no service stays attached and no pipe keeps ctest waiting.
    static void endWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

    explicit TrafficServiceProcess(const QString &busAddress)
        : m_address(busAddress)
    {
        m_process.setChildProcessModifier(endWithParent);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
        m_process.setProcessEnvironment(env);
    }

    ~TrafficServiceProcess() { stop(); }

    // Runs it after the words of `prefix` (ip netns exec ..., setpriv ...),
    // which exec it in their place, and waits until it owns its name.
    bool start(const QStringList &prefix = {})
    {
        QStringList command = prefix + QStringList{program()};
        m_process.start(command.takeFirst(), command);
        if (!m_process.waitForStarted(10000))
            return false;
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("traffic-watch"));
        const bool owned = QTest::qWaitFor(
            [&] {
                return m_process.state() != QProcess::Running
                       || bus.interface()->isServiceRegistered(AppTrafficWire::kService).value();
            },
            20000);
        QDBusConnection::disconnectFromBus(QStringLiteral("traffic-watch"));
        return owned && m_process.state() == QProcess::Running;
    }

    // SIGTERM; true when it then ended by itself with status 0.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    qint64 pid() const { return m_process.processId(); }
    // What it said on standard error, for a failure's message.
    QString said() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QString m_address;
    QProcess m_process;
};
