#pragma once

// Debian's real ModemManager for a test, in its test mode (no udev, no
// hardware: only the ports the test names), on a system bus of the test's
// own with python3-dbusmock's polkit allowing what it asks. Nothing of the
// machine's bus or devices is touched; every process goes with the object.
#include "NetworkManagerInNamespace.h"
#include "SimulatedModem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

class ModemManagerOnBus
{
public:
    static QString modemManager()
    {
        return QStandardPaths::findExecutable(QStringLiteral("ModemManager"),
                                              {QStringLiteral("/usr/sbin"),
                                               QStringLiteral("/sbin")});
    }

    // Debian's python3-dbusmock belongs to Debian's python, which another
    // python3 earlier on the PATH may not see.
    static QString python()
    {
        for (const QString &candidate :
             {QStringLiteral("/usr/bin/python3"),
              QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
            if (candidate.isEmpty())
                continue;
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit
                && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }

    // Why the service cannot run here, or empty when it can.
    static QString missing()
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root: ModemManager is a system service and runs as "
                                  "root (run the root tests as root, as CI does)");
        if (modemManager().isEmpty())
            return QStringLiteral("ModemManager is not installed (Debian package modemmanager)");
        if (python().isEmpty())
            return QStringLiteral("python3-dbusmock is not installed (Debian package "
                                  "python3-dbusmock)");
        return QString();
    }

    ModemManagerOnBus()
    {
        if (!m_dir.isValid()) {
            m_error = m_dir.errorString();
            return;
        }
        m_bus = std::make_unique<PrivateSystemBus>(m_dir.path());
        if (!m_bus->isValid()) {
            m_error = m_bus->error();
            return;
        }
        m_control = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_bus->address(), controlName()));
        // ModemManager asks polkit before it enables a modem.
        m_polkit.setProcessEnvironment(environment());
        m_polkit.setStandardOutputFile(path(QStringLiteral("polkit.log")));
        m_polkit.setStandardErrorFile(path(QStringLiteral("polkit.log")));
        endWithTest(m_polkit);
        m_polkit.start(python(), {QStringLiteral("-m"), QStringLiteral("dbusmock"),
                                  QStringLiteral("--system"), QStringLiteral("--template"),
                                  QStringLiteral("polkitd")});
        if (!waitForName(QStringLiteral("org.freedesktop.PolicyKit1"), true)) {
            m_error = QStringLiteral("polkit's mock did not start: ") + read("polkit.log");
            return;
        }
        if (!allowAll())
            return;
        m_valid = true;
    }

    ~ModemManagerOnBus()
    {
        stop();
        stopProcess(m_polkit);
        m_control.reset();
        QDBusConnection::disconnectFromBus(controlName());
    }

    ModemManagerOnBus(const ModemManagerOnBus &) = delete;
    ModemManagerOnBus &operator=(const ModemManagerOnBus &) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString busAddress() const { return m_bus ? m_bus->address() : QString(); }

    // Starts ModemManager and waits until it holds its name.
    bool start()
    {
        if (!m_valid || isRunning())
            return false;
        m_service = std::make_unique<QProcess>();
        m_service->setProcessEnvironment(environment());
        m_service->setStandardOutputFile(path(QStringLiteral("ModemManager.log")),
                                         QIODevice::Append);
        m_service->setStandardErrorFile(path(QStringLiteral("ModemManager.log")),
                                        QIODevice::Append);
        endWithTest(*m_service);
        m_service->start(modemManager(),
                         {QStringLiteral("--test-enable"), QStringLiteral("--test-no-udev"),
                          QStringLiteral("--test-no-qrtr"),
                          QStringLiteral("--test-no-suspend-resume"), QStringLiteral("--debug")});
        return m_service->waitForStarted(10000) && waitForName(kService, true);
    }

    // Ends ModemManager and waits until its name is free.
    void stop()
    {
        if (m_service)
            stopProcess(*m_service);
        m_service.reset();
        if (m_valid)
            waitForName(kService, false);
    }

    bool isRunning() const { return m_service && m_service->state() == QProcess::Running; }

    // Gives ModemManager the simulated modem's port to probe, as udev would
    // give it a new serial device.
    bool plugIn(const QString &profile, const SimulatedModem &modem)
    {
        return call(kRootPath, QStringLiteral("org.freedesktop.ModemManager1.Test"),
                    QStringLiteral("SetProfile"),
                    {profile, QStringLiteral("generic"), QStringList{modem.port()}});
    }

    // Switches the modem on; ModemManager then registers it on the network.
    bool enable(const QString &modemPath)
    {
        return call(modemPath, QStringLiteral("org.freedesktop.ModemManager1.Modem"),
                    QStringLiteral("Enable"), {true});
    }

    // What polkit allows from now on: every action ModemManager asks for, or
    // only these ("org.freedesktop.ModemManager1.USSD" and the like; none
    // refuses all).
    bool allowAll() { return policy(QStringLiteral("AllowUnknown"), true); }
    bool allowOnly(const QStringList &actions)
    {
        return policy(QStringLiteral("AllowUnknown"), false)
               && policy(QStringLiteral("SetAllowed"), actions);
    }

    // What ModemManager logged, for a failure's message.
    QString log() const { return read(QStringLiteral("ModemManager.log")); }

    static constexpr int kWait = 60000;

private:
    static inline const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
    static inline const QString kRootPath = QStringLiteral("/org/freedesktop/ModemManager1");

    QString controlName() const { return QStringLiteral("mm-control-") + m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = m_bus->environment();
        // Without a session bus of its own, libdbus might start one.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + path(QStringLiteral("no-session-bus")));
        return env;
    }

    bool waitForName(const QString &name, bool present) const
    {
        return NetworkManagerInNamespace::waitFor(
            [&] { return m_control->interface()->isServiceRegistered(name).value() == present; },
            kWait);
    }

    // A call to polkit's mock, which answers at once.
    bool policy(const QString &method, const QVariant &argument)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.PolicyKit1"),
            QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
            QStringLiteral("org.freedesktop.DBus.Mock"), method);
        message << argument;
        const QDBusMessage reply = m_control->call(message, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        m_error = QStringLiteral("polkit's mock: ") + reply.errorMessage();
        return false;
    }

    // A call that the simulated modem may have to answer on the way: the
    // event loop keeps going while it waits.
    bool call(const QString &objectPath, const QString &interface, const QString &method,
              const QVariantList &arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, objectPath, interface,
                                                              method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_control->asyncCall(message, kWait);
        if (!NetworkManagerInNamespace::waitFor([&] { return pending.isFinished(); }, kWait))
            return false;
        if (pending.isError()) {
            qWarning("%s: %s", qPrintable(method), qPrintable(pending.error().message()));
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<QDBusConnection> m_control;
    QProcess m_polkit;
    std::unique_ptr<QProcess> m_service;
    bool m_valid = false;
    QString m_error;
};
