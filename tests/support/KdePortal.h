#pragma once

// The desktop portal as KDE Plasma serves it, for real: the frontend
// xdg-desktop-portal with the KDE backend xdg-desktop-portal-kde and the
// shortcut service kglobalaccel5, which grabs bound keys on the X server.
// They run on an Xvfb display and a session bus of the test's own, both
// started here and stopped with the object, with a home folder of their own:
// the machine's bus, display and settings are never reached. The programs
// are found where their D-Bus service files say.
#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <list>
#include <sys/prctl.h>

class KdePortal
{
public:
    // Why the stack cannot run here, or nothing.
    static QString missing()
    {
        QStringList lacking;
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            lacking << QStringLiteral("xvfb");
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            lacking << QStringLiteral("dbus-daemon");
        for (const auto &[service, package] : kServices) {
            if (!QFile::exists(executableOf(service)))
                lacking << QLatin1String(package);
        }
        if (lacking.isEmpty())
            return {};
        return QStringLiteral("the real KDE portal cannot run: install %1 (tools/test.sh does)")
            .arg(lacking.join(QStringLiteral(", ")));
    }

    KdePortal()
    {
        if (!m_home.isValid() || !QDir(m_home.path()).mkpath(QStringLiteral("runtime"))
            || !QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            m_problem = QStringLiteral("no temporary home for the desktop services");
            return;
        }
        if (m_bus.address().isEmpty()) {
            m_problem = m_bus.problem();
            return;
        }
        if (!startDisplay())
            return;
        m_control = QDBusConnection::connectToBus(m_bus.address(), kControl);
        // Each waits for the one before: the backend asks kglobalaccel, the
        // frontend looks for the backend as it starts.
        for (const auto &[service, package] : kServices) {
            Q_UNUSED(package)
            QProcess &process = launch(executableOf(service), {}, QLatin1String(service));
            if (!waitFor([&] { return registered(QLatin1String(service)); }, 30000)) {
                m_problem = QStringLiteral("%1 did not come onto the bus (exit %2); its log: %3")
                                .arg(QLatin1String(service))
                                .arg(process.state() == QProcess::NotRunning ? process.exitCode() : -1)
                                .arg(log(QLatin1String(service)));
                return;
            }
        }
        m_up = true;
    }

    ~KdePortal()
    {
        // The frontend first: its sessions close before their keys' service.
        for (auto process = m_processes.rbegin(); process != m_processes.rend(); ++process) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        QDBusConnection::disconnectFromBus(kControl);
    }

    bool up() const { return m_up; }
    QString problem() const { return m_problem; }
    QString busAddress() const { return m_bus.address(); }
    QByteArray display() const { return m_display; }

    // What a client of the stack runs with: its bus, its display, its home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // The kglobalaccel component that holds exactly these shortcut names
    // (sorted), as "/component/NAME"; empty when none does.
    QString componentWith(QStringList names)
    {
        names.sort();
        const QDBusMessage reply = m_control.call(QDBusMessage::createMethodCall(
            kAccel, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
            QStringLiteral("allComponents")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        QList<QDBusObjectPath> components;
        reply.arguments().constFirst().value<QDBusArgument>() >> components;
        for (const QDBusObjectPath &component : std::as_const(components)) {
            QStringList held = componentCall(component.path(), QStringLiteral("shortcutNames"),
                                             {QStringLiteral("default")})
                                   .value(0)
                                   .toStringList();
            held.sort();
            if (held == names)
                return component.path();
        }
        return {};
    }

    // Whether a client holds the component's shortcuts now.
    bool active(const QString &component)
    {
        return componentCall(component, QStringLiteral("isActive"), {}).value(0).toBool();
    }

    // Runs a shortcut as if its keys were pressed, without pressing any.
    bool invoke(const QString &component, const QString &name)
    {
        return m_control
                   .call(QDBusMessage::createMethodCall(kAccel, component, kComponent,
                                                        QStringLiteral("invokeShortcut"))
                         << name)
                   .type()
               == QDBusMessage::ReplyMessage;
    }

    // Each service's standard error, for a failure message.
    QString logs() const
    {
        QStringList all;
        for (const auto &[service, package] : kServices) {
            Q_UNUSED(package)
            all << QLatin1String(service) + QStringLiteral(":\n") + log(QLatin1String(service));
        }
        return all.join(u'\n');
    }

    // Polls a condition with the event loop running until it holds or the
    // time is up.
    static bool waitFor(const std::function<bool()> &condition, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(50);
        }
        return true;
    }

private:
    struct Service
    {
        const char *name;
        const char *package;
    };
    static constexpr Service kServices[] = {
        {"org.kde.kglobalaccel", "libkf5globalaccel-bin"},
        {"org.freedesktop.impl.portal.desktop.kde", "xdg-desktop-portal-kde"},
        {"org.freedesktop.portal.Desktop", "xdg-desktop-portal"},
    };
    static inline const QString kControl = QStringLiteral("kde-portal-control");
    static inline const QString kAccel = QStringLiteral("org.kde.kglobalaccel");
    static inline const QString kComponent = QStringLiteral("org.kde.kglobalaccel.Component");

    // The program a session service file names.
    static QString executableOf(const char *service)
    {
        QFile file(QStringLiteral("/usr/share/dbus-1/services/%1.service").arg(QLatin1String(service)));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                return QString::fromUtf8(line.mid(5).trimmed()).section(u' ', 0, 0);
        }
        return {};
    }

    QString log(const QString &service) const
    {
        QFile file(m_home.filePath(service + QStringLiteral(".log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000))
                                              : QString();
    }

    QProcess &launch(const QString &program, const QStringList &arguments, const QString &logName)
    {
        QProcess &process = m_processes.emplace_back();
        QProcessEnvironment env = environment();
        // KDE's services pick their desktop from this, and draw on the X server.
        env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(m_home.filePath(logName + QStringLiteral(".log")));
        // Nothing started here outlives the test, however it ends.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, arguments);
        return process;
    }

    // -noreset: without it the server resets whenever its last client leaves.
    bool startDisplay()
    {
        QProcess &xvfb = launch(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                                {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                 QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1024x768x24")},
                                QStringLiteral("Xvfb"));
        QDeadlineTimer deadline(20000);
        while (!xvfb.canReadLine() && xvfb.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        const QByteArray number = xvfb.readLine().trimmed();
        bool numeric = false;
        number.toInt(&numeric);
        if (!numeric) {
            m_problem = QStringLiteral("Xvfb gave no display: ") + log(QStringLiteral("Xvfb"));
            return false;
        }
        m_display = ':' + number;
        return true;
    }

    bool registered(const QString &service)
    {
        return m_control.interface()->isServiceRegistered(service).value();
    }

    QVariantList componentCall(const QString &component, const QString &method,
                               const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kAccel, component, kComponent, method);
        call.setArguments(arguments);
        const QDBusMessage reply = m_control.call(call);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList{};
    }

    QTemporaryDir m_home;
    PrivateBus m_bus;
    std::list<QProcess> m_processes;
    QDBusConnection m_control{QString()};
    QByteArray m_display;
    QString m_problem;
    bool m_up = false;
};
