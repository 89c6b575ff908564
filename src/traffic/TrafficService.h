#pragma once

#include "platform/AppTraffic.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>

class BpfCounters;
class CgroupPaths;

// io.github.kalvine.Traffic1 on the bus: Counts(as interfaces) ->
// (a(ssstt) rows, t counting_since). Each row is (cgroup path below the
// cgroup v2 root, program name, interface, bytes received, bytes sent) since
// counting_since (microseconds since the epoch). A caller sees the rows of
// the cgroups below its own user-<uid>.slice, its uid taken from the bus,
// and for each interface a row "other" with the rest; root sees every row.
// Interfaces are named as they are in the service's own network namespace.
// Nothing runs between calls.
class TrafficService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.kalvine.Traffic1")

public:
    // `problem` is why the kernel does not count (empty when it does):
    // every call is then answered with it.
    TrafficService(BpfCounters &counters, CgroupPaths &paths, quint64 netns, quint64 countingSince,
                   const QString &problem, QObject *parent = nullptr);

public slots:
    QList<AppTrafficRow> Counts(const QStringList &interfaces, qulonglong &countingSince);

private:
    BpfCounters &m_counters;
    CgroupPaths &m_paths;
    quint64 m_netns;
    quint64 m_countingSince;
    QString m_problem;
};
