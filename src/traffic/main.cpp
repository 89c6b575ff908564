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

#include <QCoreApplication>
#include <QDateTime>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Before QtDBus starts its thread, which would inherit them unblocked.
    StopOnSignal::blockSignals();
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
    QString problem = counters.attach(root);
    const std::optional<quint64> netns = ownNetnsCookie();
    if (problem.isEmpty() && !netns)
        problem = QStringLiteral("the kernel does not tell network namespaces apart (SO_NETNS_COOKIE)");
    if (!problem.isEmpty())
        std::fprintf(stderr, "kalvine-traffic: not counting: %s\n", qPrintable(problem));
    const quint64 since = quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;

    // A service that cannot count still answers, so that a caller learns why.
    CgroupPaths paths(root);
    TrafficService service(counters, paths, netns.value_or(0), since, problem);
    StopOnSignal stop;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "kalvine-traffic: no system bus: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    if (!bus.registerObject(AppTrafficWire::kPath, &service, QDBusConnection::ExportAllSlots)) {
        std::fprintf(stderr, "kalvine-traffic: cannot serve %s\n", qPrintable(AppTrafficWire::kPath));
        return 1;
    }
    if (!bus.registerService(AppTrafficWire::kService)) {
        std::fprintf(stderr, "kalvine-traffic: cannot own %s: %s\n", qPrintable(AppTrafficWire::kService),
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    if (problem.isEmpty())
        std::fprintf(stderr, "kalvine-traffic: counting below %s\n", qPrintable(root));
    const int status = app.exec();
    bus.unregisterService(AppTrafficWire::kService);
    return status;
}
