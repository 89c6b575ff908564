#include "traffic/TrafficService.h"

#include "platform/AppTrafficWire.h"
#include "traffic/BpfCounters.h"
#include "traffic/CgroupPaths.h"
#include "traffic/TrafficRows.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSet>

#include <net/if.h>

TrafficService::TrafficService(BpfCounters &counters, CgroupPaths &paths, quint64 netns,
                               quint64 countingSince, const QString &problem, QObject *parent)
    : QObject(parent)
    , m_counters(counters)
    , m_paths(paths)
    , m_netns(netns)
    , m_countingSince(countingSince)
    , m_problem(problem)
{
}

QList<AppTrafficRow> TrafficService::Counts(const QStringList &interfaces, qulonglong &countingSince)
{
    countingSince = m_countingSince;
    if (!m_problem.isEmpty()) {
        sendErrorReply(AppTrafficWire::kErrorNoBpf, m_problem);
        return {};
    }
    if (interfaces.size() > TrafficRows::kMaxInterfaces) {
        sendErrorReply(AppTrafficWire::kErrorInvalidInterface,
                       QStringLiteral("at most %1 interfaces a call").arg(TrafficRows::kMaxInterfaces));
        return {};
    }
    // Every name is checked before the kernel sees any; a valid name of no
    // interface here gives no rows.
    for (const QString &name : interfaces) {
        if (!TrafficRows::isInterfaceName(name)) {
            sendErrorReply(AppTrafficWire::kErrorInvalidInterface,
                           QStringLiteral("not an interface name: %1").arg(name.left(32)));
            return {};
        }
    }
    QHash<quint32, QString> indexes;
    for (const QString &name : interfaces) {
        const unsigned index = ::if_nametoindex(name.toUtf8().constData());
        if (index != 0)
            indexes.insert(index, name);
    }
    // The bus knows who calls; nothing the caller says about itself counts.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (!uid.isValid()) {
        sendErrorReply(AppTrafficWire::kErrorNotAllowed,
                       QStringLiteral("the bus does not tell who calls: %1").arg(uid.error().message()));
        return {};
    }
    // Every cgroup counted here is named, whichever interfaces are asked,
    // so that a name found once stays known while its cgroup is counted.
    const QList<CountEntry> entries = m_counters.read();
    QSet<quint64> cgroups;
    for (const CountEntry &entry : entries) {
        if (entry.netns == m_netns)
            cgroups.insert(entry.cgroup);
    }
    return TrafficRows::rowsFor(entries, m_netns, indexes, m_paths.resolve(cgroups), uid.value());
}
