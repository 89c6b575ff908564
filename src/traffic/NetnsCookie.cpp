/*
 * Asks the kernel for this process's network namespace cookie through a short-lived unix socket,
 * which lives in the same namespace as the process.
 */
#include "traffic/NetnsCookie.h"

#include <sys/socket.h>
#include <unistd.h>

#ifndef SO_NETNS_COOKIE
#define SO_NETNS_COOKIE 71
#endif

std::optional<quint64> ownNetnsCookie()
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    quint64 cookie = 0;
    socklen_t size = sizeof cookie;
    // A failed call, or an answer of another size, gives none.
    const bool ok = ::getsockopt(fd, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size) == 0
                    && size == sizeof cookie;
    ::close(fd);
    return ok ? std::optional<quint64>(cookie) : std::nullopt;
}
