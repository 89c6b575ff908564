/*
 * Turns cgroup ids into paths under a cgroup v2 mount and tells which ids are gone. The
 * constructor opens the mount directory; look() opens a cgroup by a kernfs file handle built from
 * its id and reads its path back through /proc/self/fd. resolve() keeps the names found in m_known
 * and the gone ids in m_gone between calls, each time replacing both with the outcome for the ids
 * it was given.
 */
#include "traffic/CgroupPaths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel's handle type of a kernfs node (include/linux/exportfs.h):
// eight bytes, the node's id.
constexpr int kFileIdKernfs = 0xfe;

// open_by_handle_at reads the handle's bytes right after the file_handle header, so the eight id
// bytes follow it directly.
struct KernfsHandle
{
    file_handle head;
    unsigned char id[sizeof(quint64)];
};

} // namespace

CgroupPaths::CgroupPaths(const QString &root)
    : m_root(root)
{
    // With no root no mount is opened, and resolve() then returns nothing.
    if (!root.isEmpty())
        m_mount = ::open(root.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

CgroupPaths::~CgroupPaths()
{
    if (m_mount >= 0)
        ::close(m_mount);
}

CgroupPaths::State CgroupPaths::look(quint64 id, QString *path) const
{
    KernfsHandle handle = {};
    // handle_bytes tells the kernel how many id bytes follow the header.
    handle.head.handle_bytes = sizeof handle.id;
    handle.head.handle_type = kFileIdKernfs;
    std::memcpy(handle.id, &id, sizeof id);
    const int fd = ::open_by_handle_at(m_mount, &handle.head, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ESTALE || errno == ENOENT ? State::Gone : State::Unknown;
    State state = State::Live;
    if (path) {
        char target[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        const QString full = size > 0 ? QString::fromUtf8(target, size) : QString();
        // With root "/sys/fs/cgroup", "/sys/fs/cgroup/user.slice" gives "/user.slice" and the root
        // itself "/"; the added slash keeps a path like "/sys/fs/cgroup2" from matching.
        if (full == m_root)
            *path = QStringLiteral("/");
        else if (full.startsWith(m_root + QLatin1Char('/')))
            *path = full.mid(m_root.size());
        else
            state = State::Unknown; // outside this mount's view
    }
    ::close(fd);
    return state;
}

CgroupPaths::Found CgroupPaths::resolve(const QSet<quint64> &ids)
{
    Found found;
    if (m_mount < 0)
        return found;
    QHash<quint64, QString> known;
    for (quint64 id : ids) {
        // A gone id is never looked up again while it stays in the set passed in.
        if (m_gone.contains(id)) {
            found.gone.insert(id);
            continue;
        }
        const auto before = m_known.constFind(id);
        const bool named = before != m_known.constEnd();
        QString path;
        // A name known already only needs to know the cgroup is still there.
        const State state = look(id, named ? nullptr : &path);
        if (state == State::Gone) {
            found.gone.insert(id);
            // goneNamed hands callers the last path of an id that has just vanished.
            if (named)
                found.goneNamed.insert(id, *before);
        } else if (state == State::Live) {
            found.live.insert(id, named ? *before : path);
        } else if (named) {
            found.live.insert(id, *before);
        }
    }
    // Ids no longer counted are forgotten, so both stay the size of the
    // kernel's map.
    m_known = found.live;
    m_gone = found.gone;
    return found;
}
