#include "dialup/PppDialUp.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <net/if.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// pppd writes its pid as one short line; a first line that does not end
// within this many bytes is not a pid.
constexpr qsizetype kPidFileLimit = 64;
constexpr qsizetype kPidDigits = 10; // pid_t is 32 bits
constexpr qsizetype kCommLimit = 32; // the kernel keeps 15 bytes and a newline

// Up to limit bytes of a plain file. Opened without following a symlink and
// without blocking, so that a FIFO or a device in a pid file's place cannot
// hang the strip or be read from.
std::optional<QByteArray> readHead(const QByteArray &path, qsizetype limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(limit, '\0');
    qsizetype got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(limit - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

// The pid on the file's first line: decimal digits only, within pid_t, never
// 0 or negative (kill() reads those as process groups or everyone).
std::optional<pid_t> pidFromFile(const QByteArray &path)
{
    const std::optional<QByteArray> head = readHead(path, kPidFileLimit);
    if (!head)
        return std::nullopt;
    const qsizetype end = head->indexOf('\n');
    if (end < 0 && head->size() == kPidFileLimit)
        return std::nullopt;
    const QByteArray text = head->left(end < 0 ? head->size() : end).trimmed();
    if (text.isEmpty() || text.size() > kPidDigits)
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const qint64 value = text.toLongLong();
    if (value < 1 || value > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return pid_t(value);
}

// Whether the kernel names the process "pppd" now: a pid alone says nothing
// once its process has exited and the number has gone to another.
bool isPppd(pid_t pid)
{
    const std::optional<QByteArray> comm =
        readHead("/proc/" + QByteArray::number(pid) + "/comm", kCommLimit);
    return comm && *comm == "pppd\n";
}

bool pointToPoint(int socket, const char *name)
{
    ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    return ::ioctl(socket, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_POINTOPOINT);
}

} // namespace

PppDialUp::PppDialUp(QString runFolder)
    : m_runFolder(std::move(runFolder))
{
}

bool PppDialUp::enumerate(QList<Connection> &connections)
{
    connections.clear();
    struct if_nameindex *const interfaces = ::if_nameindex();
    if (!interfaces)
        return false;
    // Both the list and the socket follow the network namespace the caller
    // runs in now.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ::if_freenameindex(interfaces);
        return false;
    }
    const QByteArray folder = m_runFolder.toLocal8Bit();
    for (const struct if_nameindex *i = interfaces; i->if_index != 0 && i->if_name; ++i) {
        const QByteArray name(i->if_name);
        // The kernel allows no '/' in a name; the check keeps the pid file's
        // path inside the run folder even so.
        if (name.isEmpty() || name.contains('/') || !pointToPoint(fd, i->if_name))
            continue;
        const std::optional<pid_t> pid = pidFromFile(folder + '/' + name + ".pid");
        if (pid && isPppd(*pid))
            connections.append(Connection{qint64(*pid), QString::fromLocal8Bit(name)});
    }
    ::close(fd);
    ::if_freenameindex(interfaces);
    return true;
}

bool PppDialUp::hangUp(const Connection &connection)
{
    if (connection.handle < 1 || connection.handle > std::numeric_limits<pid_t>::max())
        return true;
    const pid_t pid = pid_t(connection.handle);
    // A pidfd stays with the process it was opened for: should pppd exit and
    // its pid go to another process after the check, the signal fails rather
    // than reach the newcomer.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        // A kernel before 5.3, or a sandbox without pidfds: checking right
        // before kill() is as close as it allows. A process gone meanwhile
        // has ended the line already.
        if ((errno == ENOSYS || errno == EPERM) && isPppd(pid))
            return ::kill(pid, SIGTERM) == 0 || errno != EPERM;
        return true;
    }
    bool sent = true;
    if (isPppd(pid))
        sent = ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) == 0 || errno != EPERM;
    ::close(pidfd);
    return sent;
}
