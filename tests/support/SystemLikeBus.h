#pragma once

// A bus of the test's own that behaves as the system bus does: every user
// may connect, method calls are refused unless a policy allows them, and no
// name may be owned unless a policy allows it. The policy files given are
// included, so a test checks a service's real policy. No service is started
// on demand. Stopped with the object.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

class SystemLikeBus
{
public:
    explicit SystemLikeBus(const QStringList &policies)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_problem = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
            return;
        }
        // Other users reach the socket through the folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                                | QFile::ExeGroup);
        QString includes;
        for (const QString &policy : policies)
            includes += QStringLiteral("  <include>%1</include>\n").arg(policy);
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly)) {
            m_problem = QStringLiteral("no temporary folder for the bus");
            return;
        }
        file.write(QString::fromLatin1(kConfig)
                       .arg(m_dir.filePath(QStringLiteral("bus")), includes)
                       .toUtf8());
        file.close();
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (address.startsWith(QLatin1String("unix:")))
            m_address = address;
        else
            m_problem = QStringLiteral("dbus-daemon gave no address");
    }

    ~SystemLikeBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // Empty when the bus could not be started; problem() says why.
    QString address() const { return m_address; }
    QString problem() const { return m_problem; }

private:
    // The default policy of Debian's system bus, less what no test needs.
    static constexpr char kConfig[] =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>system</type>\n"
        "  <listen>unix:path=%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow user=\"*\"/>\n"
        "    <deny own=\"*\"/>\n"
        "    <deny send_type=\"method_call\"/>\n"
        "    <allow send_type=\"signal\"/>\n"
        "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
        "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
        "    <allow receive_type=\"method_call\"/>\n"
        "    <allow receive_type=\"method_return\"/>\n"
        "    <allow receive_type=\"error\"/>\n"
        "    <allow receive_type=\"signal\"/>\n"
        "    <allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/>\n"
        "    <allow send_destination=\"org.freedesktop.DBus\"\n"
        "           send_interface=\"org.freedesktop.DBus.Introspectable\"/>\n"
        "  </policy>\n"
        "%2"
        "</busconfig>\n";

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_problem;
};
