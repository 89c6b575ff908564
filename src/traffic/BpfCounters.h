#pragma once

#include "traffic/CountEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct kalvine_traffic;

// The kernel's counting program: loaded and attached to the cgroup v2 root
// once, detached when the object goes. The links belong to this process, so
// they go with it however it ends.
class BpfCounters
{
public:
    struct Bytes
    {
        quint64 received = 0;
        quint64 sent = 0;
    };

    BpfCounters() = default;
    ~BpfCounters();
    BpfCounters(const BpfCounters &) = delete;
    BpfCounters &operator=(const BpfCounters &) = delete;

    // Counts the sockets of the network namespace `netns`. Empty when
    // counting, else why not, in the kernel's words.
    QString attach(const QString &cgroupRoot, quint64 netns);
    bool attached() const { return m_skeleton != nullptr; }
    // Whether sockets made before the start are counted: the kernel tells
    // their namespace.
    bool countsEarlierSockets() const { return m_earlierSockets; }
    // Every key counted so far with its bytes, in the counted namespace.
    QList<CountEntry> read() const;
    // Bytes that found no key of their own, by interface index; those of no
    // interface at all under index 0.
    QHash<quint32, Bytes> overflow() const;
    // Removes the entry's key and gives its last bytes, freeing the key for
    // its user; none when the key is no longer there.
    std::optional<Bytes> take(const CountEntry &entry);

private:
    void detach();

    kalvine_traffic *m_skeleton = nullptr;
    int m_cgroup = -1;
    int m_cpus = 1;
    quint64 m_netns = 0;
    bool m_earlierSockets = false;
};
