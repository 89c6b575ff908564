#pragma once

// A network namespace of the test's own, named after the prefix and the
// test's pid so that two tests running at once never meet, made by the ip
// command and removed with its links when the object goes.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

class NetNamespace
{
public:
    // The ip command, also where a user's PATH lacks the sbin folders; empty
    // when iproute2 is not installed.
    static QString ipCommand()
    {
        const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (!ip.isEmpty())
            return ip;
        return QStandardPaths::findExecutable(QStringLiteral("ip"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }

    explicit NetNamespace(const QString &prefix)
        : m_ip(ipCommand())
        , m_name(QStringLiteral("%1-%2").arg(prefix).arg(QCoreApplication::applicationPid()))
    {
        QProcess add;
        add.start(m_ip, {QStringLiteral("netns"), QStringLiteral("add"), m_name});
        if (!add.waitForFinished(10000) || add.exitStatus() != QProcess::NormalExit
            || add.exitCode() != 0) {
            m_error = QString::fromLocal8Bit(add.readAllStandardError().trimmed());
            m_name.clear();
        }
    }

    ~NetNamespace()
    {
        leave();
        // Deleting the namespace takes its links with it.
        if (!m_name.isEmpty())
            QProcess::execute(m_ip, {QStringLiteral("netns"), QStringLiteral("del"), m_name});
    }

    NetNamespace(const NetNamespace &) = delete;
    NetNamespace &operator=(const NetNamespace &) = delete;

    bool isValid() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }
    QString error() const { return m_error; } // what ip said when it could not make it

    // ip -n <namespace> <words>; a failure is warned about with ip's own words.
    bool ip(const QStringList &words) const
    {
        QProcess p;
        p.start(m_ip, QStringList{QStringLiteral("-n"), m_name} + words);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0) {
            qWarning("ip %s: %s", qPrintable(words.join(u' ')), p.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // Two ends of a veth link, both down until set up.
    bool addVethPair(const QString &link, const QString &peer) const
    {
        return ip({QStringLiteral("link"), QStringLiteral("add"), link, QStringLiteral("type"),
                   QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer});
    }

    // A veth link from here to `far`, each end with its address (a /30 of
    // the documentation ranges) and up.
    bool linkTo(const NetNamespace &far, const QString &link, const QString &peer,
                const QString &address, const QString &farAddress) const
    {
        return ip({QStringLiteral("link"), QStringLiteral("add"), link, QStringLiteral("type"),
                   QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer,
                   QStringLiteral("netns"), far.name()})
               && ip({QStringLiteral("addr"), QStringLiteral("add"), address + QLatin1String("/30"),
                      QStringLiteral("dev"), link})
               && far.ip({QStringLiteral("addr"), QStringLiteral("add"),
                          farAddress + QLatin1String("/30"), QStringLiteral("dev"), peer})
               && far.setLink(peer, "up") && setLink(link, "up");
    }

    // The command that sends about 600 kB from here to `address`: 500
    // datagrams of 1200 bytes to a port nobody listens on, which the far
    // end answers as it may with its "port unreachable".
    QStringList burstCommand(const QString &address) const
    {
        return execCommand({QStringLiteral("python3"), QStringLiteral("-c"),
                            QStringLiteral("import socket\n"
                                           "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                           "for _ in range(500):\n"
                                           "    s.sendto(b'x' * 1200, ('%1', 9))\n")
                                .arg(address)});
    }

    // state is "up" or "down".
    bool setLink(const QString &link, const char *state) const
    {
        return ip({QStringLiteral("link"), QStringLiteral("set"), link, QString::fromLatin1(state)});
    }

    // The command line that runs the command inside: ip netns exec execs it,
    // so the process started is the command itself.
    QStringList execCommand(const QStringList &command) const
    {
        return QStringList{m_ip, QStringLiteral("netns"), QStringLiteral("exec"), m_name} + command;
    }

    // The words that run a command in this namespace's network and nothing
    // else of it: ip netns exec would also mount a /sys of the namespace's
    // own, without the cgroup tree a counting service reads.
    QStringList networkOnlyPrefix() const
    {
        return {QStringLiteral("nsenter"), QStringLiteral("--net=/run/netns/") + m_name,
                QStringLiteral("--")};
    }

    // Moves this thread into the namespace until leave() or the destructor.
    // Code that reads /proc/net sees the namespace of the main thread, the
    // one /proc/self stands for: call it there.
    bool enter()
    {
        m_home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (m_home < 0) {
            qWarning("/proc/self/ns/net: %s", std::strerror(errno));
            return false;
        }
        const QByteArray path = "/run/netns/" + m_name.toLatin1();
        const int target = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (target < 0) {
            qWarning("%s: %s", path.constData(), std::strerror(errno));
            return false;
        }
        const int rc = ::setns(target, CLONE_NEWNET);
        const int why = errno;
        ::close(target);
        if (rc != 0) {
            qWarning("setns: %s", std::strerror(why));
            return false;
        }
        m_inside = true;
        return true;
    }

    void leave()
    {
        if (m_inside) {
            ::setns(m_home, CLONE_NEWNET);
            m_inside = false;
        }
        if (m_home >= 0) {
            ::close(m_home);
            m_home = -1;
        }
    }

    bool inside() const { return m_inside; }

private:
    QString m_ip;
    QString m_name;
    QString m_error;
    int m_home = -1; // the namespace the thread was in before enter()
    bool m_inside = false;
};
