#include "platform/DbusAppTraffic.h"

#include "platform/AppTrafficWire.h"
#include "TrafficProxy.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

DbusAppTraffic::DbusAppTraffic(const QDBusConnection &bus, QObject *parent)
    : AppTraffic(parent)
    , m_bus(bus)
{
    AppTrafficWire::registerTypes();
    // Made here, with the program's other services, not in a request: the
    // proxy asks the bus itself (never the counting service) once who owns
    // the name.
    m_proxy = new TrafficProxy(AppTrafficWire::kService, AppTrafficWire::kPath, m_bus, this);
    m_proxy->setTimeout(kTimeout);
}

AppTrafficReply::Status DbusAppTraffic::statusOf(const QString &errorName)
{
    using Status = AppTrafficReply::Status;
    if (errorName == AppTrafficWire::kErrorNoBpf)
        return Status::NoBpf;
    if (errorName == AppTrafficWire::kErrorNotAllowed
        || errorName == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return Status::NotAllowed;
    // No service to activate, or none running where activation is off; the
    // bus's Spawn errors mean a service file without a program that runs.
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected")
        || errorName == QLatin1String("org.freedesktop.systemd1.NoSuchUnit")
        || errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return Status::NotInstalled;
    return Status::Failed;
}

bool DbusAppTraffic::request(const QStringList &interfaces)
{
    if (m_busy)
        return false;
    m_busy = true;
    if (!m_bus.isConnected()) {
        // answered() never comes from within request().
        const QString why = m_bus.lastError().message();
        QTimer::singleShot(0, this, [this, why] {
            finish({AppTrafficReply::Status::NotInstalled, {}, 0,
                    why.isEmpty() ? QStringLiteral("no system bus") : why});
        });
        return true;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_proxy->Counts(interfaces), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QList<AppTrafficRow>, qulonglong, qulonglong> reply = *w;
        if (reply.isError()) {
            finish({statusOf(reply.error().name()), {}, 0, reply.error().message()});
            return;
        }
        finish({AppTrafficReply::Status::Counted, reply.argumentAt<0>(), reply.argumentAt<1>(), {},
                reply.argumentAt<2>()});
    });
    return true;
}

void DbusAppTraffic::finish(const AppTrafficReply &reply)
{
    m_busy = false;
    emit answered(reply);
}
