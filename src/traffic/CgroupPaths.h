#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Names cgroups by their ids, the inode numbers of their folders below the
// cgroup v2 root: the id is the cgroup's file handle, so the kernel opens
// the folder in one call, and its path is read from the descriptor. The
// tree is never walked. Names are kept while the counts hold their id.
class CgroupPaths
{
public:
    struct Found
    {
        QHash<quint64, QString> live; // paths below the root ("/" for the root itself)
        QSet<quint64> gone;           // ids of cgroups that no longer exist
        QHash<quint64, QString> goneNamed; // of those, the ones named before they went
    };

    explicit CgroupPaths(const QString &root);
    ~CgroupPaths();
    CgroupPaths(const CgroupPaths &) = delete;
    CgroupPaths &operator=(const CgroupPaths &) = delete;

    // An id neither live nor gone could not be told this time (out of
    // descriptors, say) and is asked again next time.
    Found resolve(const QSet<quint64> &ids);

private:
    enum class State { Live, Gone, Unknown };
    State look(quint64 id, QString *path) const;

    QString m_root;
    int m_mount = -1;
    QHash<quint64, QString> m_known;
    QSet<quint64> m_gone; // an id never comes back, so gone is asked once
};
