#pragma once

#include "traffic/CountEntry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <tuple>

// The bytes of cgroups that are gone, taken out of the kernel's map so that
// their keys are free again: a cgroup named while it lived keeps its rows
// under its name, up to kRowsPerUser rows for the user whose sockets made
// them; the rest goes to its interface's other. The rows of one user's
// ended scopes never take the room of another's.
class GoneCounts
{
public:
    static constexpr int kRowsPerUser = 1024;

    explicit GoneCounts(quint64 netns)
        : m_netns(netns)
    {
    }

    // `path` is the cgroup's name while it lived, empty if it had none.
    void add(const CountEntry &entry, const QString &path);
    // The counts kept, as entries of the kernel's map: the named ones with
    // their cgroup ids (whose paths paths() gives), the others with cgroup 0.
    QList<CountEntry> entries() const;
    const QHash<quint64, QString> &paths() const { return m_paths; }

private:
    using Key = std::tuple<quint64, quint32, QString>; // cgroup, interface, program

    quint64 m_netns;
    QMap<Key, CountEntry> m_named;
    QHash<quint64, QString> m_paths;
    QHash<uint, int> m_rowsOf;
    QHash<quint32, CountEntry> m_other; // the unnamed, by interface
};
