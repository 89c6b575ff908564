#pragma once

// A session bus of the test's own, so that a test never talks to the
// desktop's bus: dbus-daemon with a configuration that starts no service on
// demand, so nothing installed on the machine answers in place of the test's
// own services. Stopped with the object.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class PrivateBus
{
public:
    // Who may reach the bus: the user who runs it, or every user, as on the
    // system bus.
    enum class Reach { Owner, AnyUser };

    PrivateBus()
        : PrivateBus(QString::fromLatin1(kConfig), Reach::Owner)
    {
    }

    // A bus of this configuration, in which %1 stands for its socket's path.
    PrivateBus(const QString &config, Reach reach)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_problem = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
            return;
        }
        m_installed = true;
        const QString configFile = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(configFile);
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly)) {
            m_problem = QStringLiteral("no temporary folder for the bus");
            return;
        }
        // Other users reach the socket through its folder.
        if (reach == Reach::AnyUser) {
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                    | QFile::ExeOther);
        }
        file.write(QString(config).arg(m_dir.filePath(QStringLiteral("bus"))).toUtf8());
        file.close();
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + configFile,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (address.startsWith(QLatin1String("unix:")))
            m_address = address;
        else
            m_problem = QStringLiteral("dbus-daemon gave no address");
    }

    ~PrivateBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // Whether dbus-daemon is there: a test skips without it, and fails when
    // it is there but gives no bus.
    bool installed() const { return m_installed; }
    // Empty when the bus could not be started; problem() says why.
    QString address() const { return m_address; }
    QString problem() const { return m_problem; }

private:
    static constexpr char kConfig[] =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=%1</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_problem;
    bool m_installed = false;
};
