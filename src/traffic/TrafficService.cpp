#include "traffic/TrafficService.h"

#include "traffic/BpfCounters.h"
#include "traffic/CgroupPaths.h"
#include "traffic/TrafficRows.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSet>

#include <malloc.h>
#include <net/if.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime has it; its header is not always installed.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

// Gives the heap's free pages back to the system: a caller's largest
// message, decoded by the bus library before any check here and freed once
// the call is answered, leaves no resident memory behind.
void giveBackFreeMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed blocks in its quarantine
    // instead: a build with it gives those back alike.
    __sanitizer_purge_allocator();
#else
    ::malloc_trim(0);
#endif
}

} // namespace

TrafficService::TrafficService(BpfCounters &counters, CgroupPaths &paths, quint64 netns,
                               quint64 countingSince, const QString &problem, QObject *parent)
    : QObject(parent)
    , m_counters(counters)
    , m_paths(paths)
    , m_netns(netns)
    , m_countingSince(countingSince)
    , m_problem(problem)
    , m_gone(netns)
{
}

QList<AppTrafficRow> TrafficService::Counts(const QStringList &interfaces, qulonglong &countingSince,
                                            qulonglong &overflow)
{
    // After this call's message is freed, not before.
    QMetaObject::invokeMethod(this, &giveBackFreeMemory, Qt::QueuedConnection);
    countingSince = m_countingSince;
    overflow = 0;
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
    // so that a name found once stays known while its cgroup is counted;
    // the keys of cgroups that are gone are folded and freed.
    QList<CountEntry> entries = m_counters.read();
    QSet<quint64> cgroups;
    for (const CountEntry &entry : entries)
        cgroups.insert(entry.cgroup);
    const CgroupPaths::Found found = m_paths.resolve(cgroups);
    QList<CountEntry> kept;
    kept.reserve(entries.size());
    for (const CountEntry &entry : entries) {
        if (!found.gone.contains(entry.cgroup)) {
            kept.append(entry);
            continue;
        }
        // The key's last bytes, with whatever came since it was read.
        const std::optional<BpfCounters::Bytes> last = m_counters.take(entry);
        if (!last)
            continue;
        CountEntry taken = entry;
        taken.received = last->received;
        taken.sent = last->sent;
        m_gone.add(taken, found.goneNamed.value(entry.cgroup));
    }
    kept.append(m_gone.entries());
    const QHash<quint32, BpfCounters::Bytes> spilt = m_counters.overflow();
    for (auto it = spilt.constBegin(); it != spilt.constEnd(); ++it) {
        // Index 0 is bytes of no interface: said, but on no row.
        if (it.key() == 0 || indexes.contains(it.key()))
            overflow += it->received + it->sent;
        kept.append(CountEntry{m_netns, 0, it.key(), QString(), it->received, it->sent});
    }
    QHash<quint64, QString> paths = found.live;
    paths.insert(m_gone.paths());
    return TrafficRows::rowsFor(kept, m_netns, indexes, paths, uid.value());
}
