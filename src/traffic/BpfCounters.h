#pragma once

#include "traffic/CountEntry.h"

#include <QList>
#include <QString>

struct kalvine_traffic;

// The kernel's counting program: loaded and attached to the cgroup v2 root
// once, detached when the object goes. The links belong to this process, so
// they go with it however it ends.
class BpfCounters
{
public:
    BpfCounters() = default;
    ~BpfCounters();
    BpfCounters(const BpfCounters &) = delete;
    BpfCounters &operator=(const BpfCounters &) = delete;

    // Empty when counting, else why not, in the kernel's words.
    QString attach(const QString &cgroupRoot);
    bool attached() const { return m_skeleton != nullptr; }
    // Every key counted so far with its bytes.
    QList<CountEntry> read() const;

private:
    void detach();

    kalvine_traffic *m_skeleton = nullptr;
    int m_cgroup = -1;
};
