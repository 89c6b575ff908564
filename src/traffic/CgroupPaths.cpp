#include "traffic/CgroupPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looks below the open folder `folder` (whose path is `path`) for the
// wanted ids, depth first; takes the folder's descriptor. A cgroup removed
// meanwhile is passed over.
void walkFolder(int folder, const QString &path, QSet<quint64> &left, QHash<quint64, QString> &found)
{
    DIR *dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return;
    }
    while (!left.isEmpty()) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        // The cgroup file system tells folders from files in the listing,
        // so the many control files cost no call each.
        const QByteArray name(entry->d_name);
        if (entry->d_type != DT_DIR || name == "." || name == "..")
            continue;
        const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        struct stat st = {};
        const QString childPath =
            (path == QLatin1String("/") ? path : path + QLatin1Char('/')) + QString::fromUtf8(name);
        if (::fstat(child, &st) == 0 && left.remove(st.st_ino))
            found.insert(st.st_ino, childPath);
        walkFolder(child, childPath, left, found);
    }
    ::closedir(dir);
}

} // namespace

CgroupPaths::CgroupPaths(const QString &root)
    : m_root(root)
{
}

QHash<quint64, QString> CgroupPaths::resolve(const QSet<quint64> &ids)
{
    QSet<quint64> unknown;
    for (quint64 id : ids) {
        if (!m_known.contains(id))
            unknown.insert(id);
    }
    if (!unknown.isEmpty())
        walk(unknown);
    // Ids no longer counted are forgotten, so the cache stays the size of
    // the kernel's map.
    QHash<quint64, QString> found;
    for (quint64 id : ids) {
        const auto it = m_known.constFind(id);
        if (it != m_known.constEnd())
            found.insert(id, *it);
    }
    m_known = found;
    return found;
}

void CgroupPaths::walk(const QSet<quint64> &wanted)
{
    const int root = ::open(m_root.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return;
    QSet<quint64> left = wanted;
    struct stat st = {};
    if (::fstat(root, &st) == 0 && left.remove(st.st_ino))
        m_known.insert(st.st_ino, QStringLiteral("/"));
    walkFolder(root, QStringLiteral("/"), left, m_known);
}
