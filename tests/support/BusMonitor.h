#pragma once

// Watches a test's bus for the calls to one of its services and its replies,
// so that a test can wait until a program has asked or had its answer
// instead of guessing how long that takes. busctl watches as a monitor,
// which the bus allows only root, through a policy of its own given to the
// bus when it starts.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

class BusMonitor
{
public:
    BusMonitor()
    {
        QFile file(m_dir.filePath(QStringLiteral("monitor.conf")));
        if (m_dir.isValid() && file.open(QIODevice::WriteOnly))
            file.write(kPolicy);
    }

    ~BusMonitor()
    {
        m_monitor.kill();
        m_monitor.waitForFinished(5000);
    }

    // The policy file that lets root watch: one of the bus's policies.
    QString policy() const { return m_dir.filePath(QStringLiteral("monitor.conf")); }

    // Starts watching the bus at `address`; false when busctl could not.
    bool start(const QString &address)
    {
        m_monitor.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_monitor.setProcessChannelMode(QProcess::SeparateChannels);
        m_monitor.start(QStringLiteral("busctl"),
                        {QStringLiteral("--address=") + address, QStringLiteral("monitor"),
                         QStringLiteral("--json=short")});
        if (!m_monitor.waitForStarted(10000))
            return false;
        // busctl tells on standard error once it watches.
        m_monitor.setReadChannel(QProcess::StandardError);
        const bool watching = m_monitor.waitForReadyRead(10000)
                              && m_monitor.readAllStandardError().startsWith("Monitoring");
        m_monitor.setReadChannel(QProcess::StandardOutput);
        return watching;
    }

    // The method calls sent to `destination` (a name as the callers give it)
    // since the start.
    int callsTo(const QString &destination)
    {
        readMessages();
        return m_calls.value(destination);
    }

    // The method returns that `sender` (a unique name) sent since the start.
    int repliesFrom(const QString &sender)
    {
        readMessages();
        return m_replies.value(sender);
    }

private:
    static constexpr char kPolicy[] =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <policy user=\"root\">\n"
        "    <allow send_destination=\"org.freedesktop.DBus\"\n"
        "           send_interface=\"org.freedesktop.DBus.Monitoring\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";

    void readMessages()
    {
        while (m_monitor.canReadLine()) {
            const QJsonObject message = QJsonDocument::fromJson(m_monitor.readLine()).object();
            const QString type = message.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("method_call"))
                ++m_calls[message.value(QStringLiteral("destination")).toString()];
            else if (type == QLatin1String("method_return"))
                ++m_replies[message.value(QStringLiteral("sender")).toString()];
        }
    }

    QTemporaryDir m_dir;
    QProcess m_monitor;
    QHash<QString, int> m_calls;
    QHash<QString, int> m_replies;
};
