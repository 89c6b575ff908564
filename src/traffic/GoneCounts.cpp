/*
 * Keeps the bytes of cgroups that no longer exist, once their keys leave the kernel's map. A key
 * gets its own row when its cgroup has a name and its user still has room. Otherwise its bytes
 * join one row per interface with cgroup 0 and no program. Rows are never dropped; they only grow.
 */
#include "traffic/GoneCounts.h"

void GoneCounts::add(const CountEntry &entry, const QString &name)
{
    // Keys of a gone cgroup may come back with its sockets' last packets.
    const QString path = name.isEmpty() ? m_paths.value(entry.cgroup) : name;
    const Key key{entry.cgroup, entry.ifindex, entry.program};
    auto named = m_named.find(key);
    // A row is made once per key. A key that already has a row keeps adding to it even after its
    // user reaches kRowsPerUser, so the cap limits rows, not bytes.
    if (named == m_named.end() && !path.isEmpty() && m_rowsOf.value(entry.uid) < kRowsPerUser) {
        ++m_rowsOf[entry.uid];
        m_paths.insert(entry.cgroup, path);
        named = m_named.insert(key, CountEntry{m_netns, entry.cgroup, entry.ifindex, entry.program, 0, 0, entry.uid});
    }
    if (named == m_named.end()) {
        auto other = m_other.find(entry.ifindex);
        if (other == m_other.end())
            other = m_other.insert(entry.ifindex, CountEntry{m_netns, 0, entry.ifindex, QString(), 0, 0, 0});
        other->received += entry.received;
        other->sent += entry.sent;
        return;
    }
    CountEntry &into = *named;
    into.received += entry.received;
    into.sent += entry.sent;
}

QList<CountEntry> GoneCounts::entries() const
{
    QList<CountEntry> entries = m_named.values();
    entries.append(m_other.values());
    return entries;
}
