#pragma once

#include "platform/AppTrafficWire.h"
#include "traffic/GoneCounts.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>

class BpfCounters;
class CgroupPaths;

// What the service answers on the bus (io.github.kalvine.Traffic1.xml; the
// generated adaptor calls Counts). A caller sees the rows of the cgroups
// below its own user-<uid>.slice, its uid taken from the bus, and for each
// interface a row "other" with the rest; root sees every row. Interfaces
// are named as they are in the service's own network namespace. Nothing
// runs between calls; each call folds the counts of cgroups that are gone
// out of the kernel's map, so that their keys are free again.
class TrafficService : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    // `problem` is why the kernel does not count (empty when it does):
    // every call is then answered with it.
    TrafficService(BpfCounters &counters, CgroupPaths &paths, quint64 netns, quint64 countingSince,
                   const QString &problem, QObject *parent = nullptr);

    QList<AppTrafficRow> Counts(const QStringList &interfaces, qulonglong &countingSince,
                                qulonglong &overflow);

private:
    BpfCounters &m_counters;
    CgroupPaths &m_paths;
    quint64 m_netns;
    quint64 m_countingSince;
    QString m_problem;
    GoneCounts m_gone;
};
