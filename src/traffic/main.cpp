// kalvine-traffic: counts the bytes each program moves, in the kernel, and
// tells them on the system bus (the one DBUS_SYSTEM_BUS_ADDRESS names, if
// set). Runs as root, which loading the kernel program needs.
#include "platform/AppTrafficWire.h"
#include "traffic/BpfCounters.h"
#include "traffic/CgroupPaths.h"
#include "traffic/NetnsCookie.h"
#include "traffic/StopOnSignal.h"
#include "traffic/TrafficRows.h"
#include "traffic/TrafficService.h"
#include "TrafficAdaptor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QFile>

#include <cstdio>
#include <malloc.h>

namespace {

// Why the name could not be had: its owner, if another has it, else the
// bus's own words.
QString whyNotOwned(const QDBusConnection &bus, const QString &error)
{
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(AppTrafficWire::kService);
    if (!owner.isValid() || owner.value().isEmpty())
        return error.isEmpty() ? QStringLiteral("the bus refused it") : error;
    const QDBusReply<uint> pid = bus.interface()->servicePid(AppTrafficWire::kService);
    return QStringLiteral("%1 owns it already%2")
        .arg(owner.value(), pid.isValid() ? QStringLiteral(" (process %1)").arg(pid.value()) : QString());
}

} // namespace

int main(int argc, char *argv[])
{
    // Before QtDBus starts its thread, which would inherit them unblocked.
    StopOnSignal::blockSignals();
    // One heap, large blocks mapped apart and free pages given back: a
    // caller's largest message leaves no resident memory behind.
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    QCoreApplication app(argc, argv);
    if (app.arguments().size() > 1) {
        std::fprintf(stderr, "usage: kalvine-traffic\n"
                             "Serves %s on the system bus; runs as root.\n",
                     qPrintable(AppTrafficWire::kService));
        return 2;
    }
    AppTrafficWire::registerTypes();

    QFile mounts(QStringLiteral("/proc/self/mounts"));
    const QString root = mounts.open(QIODevice::ReadOnly)
                             ? TrafficRows::cgroup2Root(mounts.readAll())
                             : QString();
    BpfCounters counters;
    const std::optional<quint64> netns = ownNetnsCookie();
    const QString problem = netns
                                ? counters.attach(root, *netns)
                                : QStringLiteral("the kernel does not tell network namespaces apart (SO_NETNS_COOKIE)");
    if (!problem.isEmpty())
        std::fprintf(stderr, "kalvine-traffic: not counting: %s\n", qPrintable(problem));
    const quint64 since = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;

    // A service that cannot count still answers, so that a caller learns why.
    CgroupPaths paths(root);
    TrafficService service(counters, paths, netns.value_or(0), since, problem);
    new TrafficAdaptor(&service);
    StopOnSignal stop;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "kalvine-traffic: no system bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    if (!bus.registerObject(AppTrafficWire::kPath, &service)) {
        std::fprintf(stderr, "kalvine-traffic: cannot serve %s\n", qPrintable(AppTrafficWire::kPath));
        return 1;
    }
    // Not queued: a second instance ends at once and says who has the name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = bus.interface()->registerService(
        AppTrafficWire::kService, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!owned.isValid() || owned.value() != QDBusConnectionInterface::ServiceRegistered) {
        std::fprintf(stderr, "kalvine-traffic: cannot own %s: %s\n", qPrintable(AppTrafficWire::kService),
                     qPrintable(whyNotOwned(bus, owned.isValid() ? QString() : owned.error().message())));
        return 1;
    }
    if (problem.isEmpty())
        std::fprintf(stderr, "kalvine-traffic: counting below %s%s\n", qPrintable(root),
                     counters.countsEarlierSockets() ? ""
                                                     : " (sockets made before the start are not counted:"
                                                       " the kernel does not tell their namespace)");
    const int status = app.exec();
    bus.unregisterService(AppTrafficWire::kService);
    return status;
}
