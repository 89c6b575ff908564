#include "platform/LinuxConnectionProbe.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cstring>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    // Files under /proc report a size of 0: read until the end, not by size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool hexNumber(const QByteArray &field, unsigned &out)
{
    bool ok = false;
    out = field.toUInt(&ok, 16);
    return ok;
}

bool allZeros(const QByteArray &field)
{
    return !field.isEmpty() && field.count('0') == field.size();
}

// A route that is up and does not merely reject its traffic (the kernel keeps
// such an unreachable ::/0 on lo in every namespace).
bool usable(unsigned flags)
{
    return (flags & RTF_UP) && !(flags & RTF_REJECT);
}

// Interface names the kernel could hold: anything else names no interface.
bool validName(const QString &name)
{
    if (name.isEmpty() || name.size() >= IFNAMSIZ || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u'/' || c == u':')
            return false;
    return true;
}

} // namespace

LinuxConnectionProbe::LinuxConnectionProbe()
    : LinuxConnectionProbe(QStringLiteral("/proc"), QString())
{
}

LinuxConnectionProbe::LinuxConnectionProbe(QString procRoot, QString sysRoot)
    : m_procRoot(std::move(procRoot))
    , m_sysRoot(std::move(sysRoot))
{
}

bool LinuxConnectionProbe::isOnLine(const QString &link)
{
    // A link the user names counts whatever it is; a default route counts
    // only through a real interface, never the loopback.
    if (!link.isEmpty())
        return upAndRunning(interfaceFlags(link));
    const QStringList interfaces = defaultRouteInterfaces();
    for (const QString &name : interfaces) {
        const std::optional<unsigned> flags = interfaceFlags(name);
        if (upAndRunning(flags) && !(*flags & IFF_LOOPBACK))
            return true;
    }
    return false;
}

bool LinuxConnectionProbe::upAndRunning(std::optional<unsigned> flags)
{
    // Up and running: an interface switched on without its link (a cable
    // pulled, a modem not connected) carries nothing and must not be charged.
    return flags && (*flags & IFF_UP) && (*flags & IFF_RUNNING);
}

std::optional<unsigned> LinuxConnectionProbe::interfaceFlags(const QString &name) const
{
    if (!validName(name))
        return std::nullopt;

    if (!m_sysRoot.isEmpty()) {
        const QByteArray text =
            readAll(m_sysRoot + QLatin1String("/class/net/") + name + QLatin1String("/flags"))
                .trimmed();
        bool ok = false;
        const unsigned flags = text.toUInt(&ok, 0);
        return ok ? std::optional<unsigned>(flags) : std::nullopt;
    }

    // A socket made now belongs to the namespace the caller runs in now.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request;
    std::memset(&request, 0, sizeof request);
    const QByteArray bytes = name.toLatin1();
    std::memcpy(request.ifr_name, bytes.constData(), size_t(bytes.size()));
    const int rc = ::ioctl(fd, SIOCGIFFLAGS, &request);
    ::close(fd);
    if (rc < 0)
        return std::nullopt;
    return unsigned(static_cast<unsigned short>(request.ifr_flags));
}

QStringList LinuxConnectionProbe::defaultRouteInterfaces() const
{
    QStringList names;

    // Iface Destination Gateway Flags RefCnt Use Metric Mask ... (hex fields,
    // after a heading line that the field checks pass over)
    const QList<QByteArray> v4 = readAll(m_procRoot + QLatin1String("/net/route")).split('\n');
    for (const QByteArray &line : v4) {
        const QList<QByteArray> f = line.simplified().split(' ');
        unsigned flags = 0;
        if (f.size() < 8 || f.at(1).size() != 8 || f.at(7).size() != 8
            || !hexNumber(f.at(3), flags))
            continue;
        if (allZeros(f.at(1)) && allZeros(f.at(7)) && usable(flags))
            names.append(QString::fromLatin1(f.at(0)));
    }

    // Destination prefix-length source prefix-length next-hop metric refcnt
    // use flags iface
    const QList<QByteArray> v6 =
        readAll(m_procRoot + QLatin1String("/net/ipv6_route")).split('\n');
    for (const QByteArray &line : v6) {
        const QList<QByteArray> f = line.simplified().split(' ');
        unsigned flags = 0;
        if (f.size() < 10 || f.at(0).size() != 32 || f.at(1).size() != 2
            || !hexNumber(f.at(8), flags))
            continue;
        if (allZeros(f.at(0)) && allZeros(f.at(1)) && usable(flags))
            names.append(QString::fromLatin1(f.at(9)));
    }
    return names;
}

QStringList LinuxConnectionProbe::interfaces()
{
    QStringList names;
    if (!m_sysRoot.isEmpty()) {
        names = QDir(m_sysRoot + QStringLiteral("/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    } else if (struct if_nameindex *const all = ::if_nameindex()) {
        for (const struct if_nameindex *i = all; i->if_index != 0 && i->if_name; ++i)
            names.append(QString::fromLocal8Bit(i->if_name));
        ::if_freenameindex(all);
    }
    names.removeAll(QStringLiteral("lo"));
    names.sort();
    return names;
}
