#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Names cgroups by their ids, the inode numbers of their folders below the
// cgroup v2 root. Names found once are kept while the counts still hold
// their id, so a program's row outlives its cgroup; a walk of the tree is
// made only when an id is new.
class CgroupPaths
{
public:
    explicit CgroupPaths(const QString &root);

    // Paths below the root ("/" for the root itself) of the ids that exist
    // or were seen before; the others are missing from the answer.
    QHash<quint64, QString> resolve(const QSet<quint64> &ids);

private:
    void walk(const QSet<quint64> &wanted);

    QString m_root;
    QHash<quint64, QString> m_known;
};
