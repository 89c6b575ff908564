#pragma once

// Debian's real NetworkManager for a test, kept away from the machine: it runs
// in a network namespace of the test's own (A), on a system bus of the test's
// own, with its state folders and profiles in a temporary folder, and manages
// veth links whose other ends are in a second namespace (B). Nothing of the
// machine's network, resolver, host name or system bus is touched, and every
// process, namespace and folder goes with the object, whatever the test did.
#include "NetNamespace.h"
#include "platform/NetworkLinks.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

// Activated connections as a test shows them: a line each, sorted, since
// NetworkManager lists the newest first and nmcli by its own order.
inline QString describeActive(const QList<NetworkLinks::Active> &connections)
{
    QStringList lines;
    for (const NetworkLinks::Active &c : connections)
        lines.append(QStringLiteral("%1 %2 %3 %4 metered=%5 %6 modem=%7 %8")
                         .arg(c.id, c.uuid, c.type, c.interface)
                         .arg(c.metered)
                         .arg(c.path, c.modemPath, c.modemId));
    lines.sort();
    return lines.join(u'\n');
}

// A child that ends with the test, even when the test is killed.
inline void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0); });
}

inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A dbus-daemon of type system listening on a socket in the given folder. It
// starts no service on demand, so nothing installed on the machine can answer
// in place of the test's own services.
// The shell script that starts NetworkManager inside a mount namespace of
// its own, with its state folders in `dir` (run/, lib/, nm.conf, conf.d/)
// bound over the machine's. Without udevd NetworkManager leaves a link
// unmanaged until udev's database has an entry for it: the script writes one
// for every link of the network namespace.
inline QString networkManagerScript(const QString &dir, const QString &program)
{
    return QStringLiteral(
               "mount --bind %1/run /run && mkdir -p /run/NetworkManager /run/udev/data && "
               "mount --bind %1/lib /var/lib/NetworkManager && "
               "for i in $(ls /sys/class/net); do "
               "printf 'I:1\\n' > /run/udev/data/n$(cat /sys/class/net/$i/ifindex); done && "
               "exec %2 --no-daemon --debug --config=%1/nm.conf --config-dir=%1/conf.d "
               "--system-config-dir=%1/conf.d")
        .arg(dir, program);
}

// nmcli's arguments that list every device with its state.
inline QStringList deviceStatesArguments()
{
    return {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("DEVICE,STATE"),
            QStringLiteral("device")};
}

// A device's state as nmcli words it ("disconnected", "connected", ...) in
// what it printed for deviceStatesArguments(); empty when it is not there.
inline QString deviceStateIn(const QString &listed, const QString &device)
{
    for (const QString &line : listed.split(u'\n'))
        if (line.startsWith(device + u':'))
            return line.mid(device.size() + 1);
    return QString();
}

class PrivateSystemBus
{
public:
    explicit PrivateSystemBus(const QString &folder)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            m_error = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon)");
            return;
        }
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = file.errorString();
            return;
        }
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                       "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/"
                       "busconfig.dtd\">\n<busconfig>\n  <type>system</type>\n"
                       "  <listen>unix:path=%1/sysbus</listen>\n  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                       "  </policy>\n</busconfig>\n")
                       .arg(folder)
                       .toUtf8());
        file.close();

        endWithTest(m_daemon);
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config,
                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000)) {
            m_error = QStringLiteral("dbus-daemon: ") + m_daemon.errorString();
            return;
        }
        // It prints its address once it listens.
        QDeadlineTimer deadline(10000);
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running
               && !deadline.hasExpired())
            m_daemon.waitForReadyRead(int(deadline.remainingTime()));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (!address.startsWith(QLatin1String("unix:"))) {
            m_error = QStringLiteral("dbus-daemon: ")
                      + QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return;
        }
        m_address = address;
    }

    ~PrivateSystemBus() { stopProcess(m_daemon); }

    PrivateSystemBus(const PrivateSystemBus &) = delete;
    PrivateSystemBus &operator=(const PrivateSystemBus &) = delete;

    bool isValid() const { return !m_address.isEmpty(); }
    QString error() const { return m_error; }
    QString address() const { return m_address; }

    // The environment of a child (NetworkManager, nmcli, the mock) on this bus.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        return env;
    }

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

class NetworkManagerInNamespace
{
public:
    // One saved profile: an Ethernet connection on link vA<link>.
    struct Profile
    {
        QString id;
        QString uuid;
        int link = 0;
        bool metered = false;
    };

    // Why the service cannot run here, or empty when it can.
    static QString missing()
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root for network namespaces (run the root tests as "
                                  "root, as CI does)");
        if (NetNamespace::ipCommand().isEmpty())
            return QStringLiteral("the ip command is missing (Debian package iproute2)");
        if (sbin(QStringLiteral("NetworkManager")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("nmcli")).isEmpty())
            return QStringLiteral("NetworkManager is not installed (Debian package "
                                  "network-manager)");
        if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            return QStringLiteral("unshare is missing (Debian package util-linux)");
        if (!QDir(QStringLiteral("/var/lib/NetworkManager")).exists())
            return QStringLiteral("/var/lib/NetworkManager is missing (Debian package "
                                  "network-manager)");
        return QString();
    }

    // Links vA0 .. vA<links - 1> in namespace A, joined to vB<i> in namespace
    // B, whose ends hold 198.51.100.(4i + 2)/30 and are up. The bus runs at
    // once; NetworkManager only from start().
    explicit NetworkManagerInNamespace(int links)
        : m_links(links)
    {
        if (!m_dir.isValid()) {
            m_error = m_dir.errorString();
            return;
        }
        for (const char *folder : {"connections", "conf.d", "run", "lib"})
            QDir(m_dir.path()).mkdir(QLatin1String(folder));
        // NetworkManager ignores profiles that others may read.
        QFile::setPermissions(path(QStringLiteral("connections")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        m_bus = std::make_unique<PrivateSystemBus>(m_dir.path());
        if (!m_bus->isValid()) {
            m_error = m_bus->error();
            return;
        }
        removeLeftovers();
        m_a = std::make_unique<NetNamespace>(QStringLiteral("kalvine-nm-a"));
        m_b = std::make_unique<NetNamespace>(QStringLiteral("kalvine-nm-b"));
        if (!m_a->isValid() || !m_b->isValid()) {
            m_error = QStringLiteral("cannot make a network namespace: ") + m_a->error()
                      + m_b->error();
            return;
        }
        for (int i = 0; i < links; ++i) {
            const QString peer = QStringLiteral("vB%1").arg(i);
            if (!m_a->ip({QStringLiteral("link"), QStringLiteral("add"), link(i),
                          QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                          QStringLiteral("name"), peer, QStringLiteral("netns"), m_b->name()})
                || !m_b->ip({QStringLiteral("addr"), QStringLiteral("add"),
                             gateway(i) + QStringLiteral("/30"), QStringLiteral("dev"), peer})
                || !m_b->setLink(peer, "up")) {
                m_error = QStringLiteral("cannot make the veth link ") + link(i);
                return;
            }
        }
        QFile config(path(QStringLiteral("nm.conf")));
        if (!config.open(QIODevice::WriteOnly)) {
            m_error = config.errorString();
            return;
        }
        // Only keyfiles of the test's own; never the resolver or the host name.
        config.write(QStringLiteral("[main]\nplugins=keyfile\ndhcp=internal\ndns=none\n"
                                    "rc-manager=unmanaged\nhostname-mode=none\n"
                                    "[keyfile]\npath=%1\nunmanaged-devices=interface-name:lo\n")
                         .arg(path(QStringLiteral("connections")))
                         .toUtf8());
        m_valid = true;
    }

    ~NetworkManagerInNamespace()
    {
        stop();
        m_bus.reset();
        // Deleting namespace A removes both ends of every veth link.
        m_a.reset();
        m_b.reset();
    }

    NetworkManagerInNamespace(const NetworkManagerInNamespace &) = delete;
    NetworkManagerInNamespace &operator=(const NetworkManagerInNamespace &) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString busAddress() const { return m_bus ? m_bus->address() : QString(); }
    static QString link(int i) { return QStringLiteral("vA%1").arg(i); }

    // Saves the profile where NetworkManager reads it: at start, or at
    // `nmcli connection reload`.
    bool addProfile(const Profile &profile) const
    {
        QFile file(path(QStringLiteral("connections/%1.nmconnection").arg(profile.uuid)));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The gateway gives it a default route, as a real uplink has.
        QString text = QStringLiteral("[connection]\nid=%1\nuuid=%2\ntype=ethernet\n"
                                      "interface-name=%3\nautoconnect=false\n")
                           .arg(profile.id, profile.uuid, link(profile.link));
        if (profile.metered)
            text += QStringLiteral("metered=1\n");
        text += QStringLiteral("[ipv4]\nmethod=manual\naddress1=%1/30,%2\n"
                               "[ipv6]\nmethod=disabled\n")
                    .arg(address(profile.link), gateway(profile.link));
        return file.write(text.toUtf8()) == text.toUtf8().size();
    }

    // Starts NetworkManager in namespace A and waits until it answers and
    // manages every link. Its state folders are the test's own, bound over
    // the machine's in a mount namespace of its own; they outlive a stop, as
    // /run does on a real machine, so a restarted service takes up the
    // connections it left up.
    bool start()
    {
        if (!m_valid || isRunning())
            return false;
        const QString script =
            networkManagerScript(m_dir.path(), sbin(QStringLiteral("NetworkManager")));
        // ip netns exec, unshare and sh each exec the next: the process is
        // NetworkManager itself. --debug logs to the test's file, not syslog.
        const QStringList command = m_a->execCommand(
            {QStandardPaths::findExecutable(QStringLiteral("unshare")), QStringLiteral("-m"),
             QStringLiteral("-u"), QStringLiteral("sh"), QStringLiteral("-c"), script});
        m_service = std::make_unique<QProcess>();
        m_service->setProcessEnvironment(m_bus->environment());
        m_service->setStandardOutputFile(path(QStringLiteral("NetworkManager.log")),
                                         QIODevice::Append);
        m_service->setStandardErrorFile(path(QStringLiteral("NetworkManager.log")),
                                        QIODevice::Append);
        endWithTest(*m_service);
        m_service->start(command.first(), command.mid(1));
        if (!m_service->waitForStarted(10000))
            return false;
        return waitFor([&] {
            if (!isRunning() || !nmcli({QStringLiteral("general"), QStringLiteral("status")}))
                return false;
            for (int i = 0; i < m_links; ++i) {
                const QString state = deviceState(link(i));
                if (state != QLatin1String("disconnected")
                    && !state.startsWith(QLatin1String("connected")))
                    return false;
            }
            return true;
        });
    }

    void stop()
    {
        if (m_service)
            stopProcess(*m_service);
        m_service.reset();
    }

    bool isRunning() const { return m_service && m_service->state() == QProcess::Running; }

    // What NetworkManager logged, for a failure's message.
    QString log() const
    {
        QFile file(path(QStringLiteral("NetworkManager.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // nmcli on the test's bus; false when it fails. Its output goes to *out.
    bool nmcli(const QStringList &arguments, QString *out = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(m_bus->environment());
        p.start(QStandardPaths::findExecutable(QStringLiteral("nmcli")), arguments);
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit
                        && p.exitCode() == 0;
        if (out)
            *out = QString::fromLocal8Bit(ok ? p.readAllStandardOutput() : p.readAllStandardError())
                       .trimmed();
        return ok;
    }

    // The device's state as nmcli words it: "disconnected", "connected", ...
    QString deviceState(const QString &device) const
    {
        QString out;
        return nmcli(deviceStatesArguments(), &out) ? deviceStateIn(out, device) : QString();
    }

    // Waits, keeping the event loop going, until the condition holds.
    template <typename Condition>
    static bool waitFor(Condition condition, int ms = 20000)
    {
        QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(100);
        }
        return true;
    }

private:
    // The namespaces of a test that was killed outright (its NetworkManager
    // and bus ended with it); they are named after its pid.
    static void removeLeftovers()
    {
        const QStringList names = QDir(QStringLiteral("/run/netns"))
                                      .entryList({QStringLiteral("kalvine-nm-?-*")}, QDir::Files);
        for (const QString &name : names) {
            const QString pid = name.section(u'-', -1);
            if (!QDir(QStringLiteral("/proc/") + pid).exists())
                QProcess::execute(NetNamespace::ipCommand(),
                                  {QStringLiteral("netns"), QStringLiteral("del"), name});
        }
    }

    static QString sbin(const QString &name)
    {
        const QString found = QStandardPaths::findExecutable(name);
        return found.isEmpty() ? QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"),
                                                                      QStringLiteral("/sbin")})
                               : found;
    }
    static QString address(int link) { return QStringLiteral("198.51.100.%1").arg(4 * link + 1); }
    static QString gateway(int link) { return QStringLiteral("198.51.100.%1").arg(4 * link + 2); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    int m_links;
    QTemporaryDir m_dir;
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<NetNamespace> m_a;
    std::unique_ptr<NetNamespace> m_b;
    std::unique_ptr<QProcess> m_service;
    bool m_valid = false;
    QString m_error;
};
