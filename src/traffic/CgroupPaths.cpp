#include "traffic/CgroupPaths.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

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
    namespace fs = std::filesystem;
    const fs::path root = m_root.toStdString();
    QSet<quint64> left = wanted;
    struct stat st = {};
    if (::lstat(root.c_str(), &st) == 0 && left.remove(st.st_ino))
        m_known.insert(st.st_ino, QStringLiteral("/"));
    std::error_code error;
    // A cgroup removed during the walk is skipped, not an error.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator() && !left.isEmpty(); it.increment(error)) {
        if (!it->is_directory(error) || it->is_symlink(error))
            continue;
        if (::lstat(it->path().c_str(), &st) != 0 || !left.remove(st.st_ino))
            continue;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        m_known.insert(st.st_ino, QLatin1Char('/') + QString::fromStdString(relative));
    }
}
