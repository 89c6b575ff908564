#include "platform/InstanceLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// An abstract address: a zero byte, then the name, with no terminator; it
// lives only as long as the socket bound to it, so nothing is left on disk.
bool abstractAddress(const QByteArray &name, sockaddr_un &address, socklen_t &length)
{
    if (name.isEmpty() || size_t(name.size()) + 1 > sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    return true;
}

// Abstract names carry no permissions: any user may connect, or bind a name
// first. The kernel's record of who is at the other end is what counts.
bool peerIsSameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// The one byte a second start sends after connecting. It may still be on
// its way when the connection is taken, so wait for it a little; a start
// that sends nothing asks the meter to come to the front.
InstanceLock::Request readRequest(int connection)
{
    pollfd readable{connection, POLLIN, 0};
    char byte = 0;
    if (::poll(&readable, 1, 250) == 1 && ::recv(connection, &byte, 1, MSG_DONTWAIT) == 1
        && byte == char(InstanceLock::Request::Statistics))
        return InstanceLock::Request::Statistics;
    return InstanceLock::Request::Activate;
}

} // namespace

InstanceLock::InstanceLock(QObject *parent)
    : QObject(parent)
{
}

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::acquire(const QString &dir)
{
    release();
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return !heldElsewhere;
    }
    m_lockFd = fd;
    listen(dir);
    return true;
}

void InstanceLock::listen(const QString &dir)
{
    sockaddr_un address;
    socklen_t length;
    if (!abstractAddress(socketName(dir), address, length))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0
        || ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceLock::acceptPending);
}

void InstanceLock::acceptPending()
{
    for (;;) {
        const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Anything but an empty queue (out of descriptors) would wake the
            // notifier again at once; coming to the front is not worth a
            // spinning meter.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_notifier->setEnabled(false);
            break;
        }
        const bool sameUser = peerIsSameUser(connection);
        const Request request = sameUser ? readRequest(connection) : Request::Activate;
        ::close(connection);
        if (!sameUser)
            continue;
        if (request == Request::Statistics)
            emit statisticsRequested();
        else
            emit activationRequested();
    }
}

void InstanceLock::release()
{
    // The socket goes before the lock, so a meter that takes the lock next
    // finds the name free.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool InstanceLock::askRunning(const QString &dir, Request request)
{
    sockaddr_un address;
    socklen_t length;
    if (!abstractAddress(socketName(dir), address, length))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // connect() waits while the holder's queue is full; this bounds the wait.
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0
                         && peerIsSameUser(fd);
    if (reached) {
        const char byte = char(request);
        [[maybe_unused]] const ssize_t sent = ::send(fd, &byte, 1, MSG_NOSIGNAL);
    }
    ::close(fd);
    return reached;
}

QByteArray InstanceLock::socketName(const QString &dir)
{
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    return "kalvine-" + QByteArray::number(::geteuid()) + '-'
           + QCryptographicHash::hash(QFile::encodeName(canonical), QCryptographicHash::Sha1).toHex();
}
