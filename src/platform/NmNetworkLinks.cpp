#include "platform/NmNetworkLinks.h"

#include "platform/SystemBusCalls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include <memory>
#include <optional>
#include <type_traits>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kModemDevice = QStringLiteral("org.freedesktop.NetworkManager.Device.Modem");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kSettingsConnection =
    QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPermissionDenied = QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied");

constexpr uint kActivated = 2;                      // NMActiveConnectionState
constexpr uint kMeteredYes = 1, kMeteredGuessYes = 3; // NMMetered
constexpr uint kDeviceTypeModem = 8;                  // NMDeviceType

// The user's choice of profiles waits for the service's answers this long
// at most.
constexpr int kProfilesTimeoutMs = 2000;

QDBusMessage methodCall(const QString &path, const QString &interface, const QString &method)
{
    return SystemBusCalls::call(kService, path, interface, method);
}

using SystemBusCalls::objectPaths;
using SystemBusCalls::take;

QString refusal(const QDBusError &error)
{
    if (error.name() == kPermissionDenied)
        return QStringLiteral("not authorized");
    return error.message().isEmpty() ? error.name() : error.message();
}

} // namespace

NmNetworkLinks::NmNetworkLinks(const QDBusConnection &bus, QObject *parent)
    : NetworkLinks(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(kService, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                ownerChanged(newOwner);
            });
    // The bus passes on only the changes of these interfaces (arg0), so the
    // service's other objects (access points, IP configurations, statistics)
    // never wake the program.
    for (const QString &interface : {kManager, kActive, kDevice})
        m_bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"),
                      {interface}, QString(), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    load(kManagerPath, kManager);
}

void NmNetworkLinks::ownerChanged(const QString &newOwner)
{
    // A new owner is a new service: nothing of the old one's state holds.
    ++m_generation;
    m_available = false;
    m_activePaths.clear();
    m_connections.clear();
    m_devices.clear();
    if (!newOwner.isEmpty())
        load(kManagerPath, kManager);
    publish();
}

void NmNetworkLinks::load(const QString &path, const QString &interface)
{
    QDBusMessage call = methodCall(path, kProperties, QStringLiteral("GetAll"));
    call << interface;
    ++m_reading;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, path, interface, generation = m_generation] {
                watcher->deleteLater();
                --m_reading;
                if (generation != m_generation)
                    return;
                // A modem that cannot tell its identifier is shown without one
                // rather than never.
                if (watcher->isError() && interface == kModemDevice) {
                    loaded(path, interface, {});
                    return;
                }
                // An error means the object has gone, which its signals tell
                // on their own, or is not shown yet, which its first change
                // tells.
                if (watcher->isError())
                    return;
                const QVariantMap properties =
                    qdbus_cast<QVariantMap>(watcher->reply().arguments().value(0));
                loaded(path, interface, properties);
            });
}

void NmNetworkLinks::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                       const QStringList &invalidated, const QDBusMessage &message)
{
    const QString path = message.path();
    if (interface == kManager) {
        if (path != kManagerPath)
            return;
        // NetworkManager takes its name before it shows its objects, so the
        // first read may have failed: its first change says it is there now.
        if (!m_available) {
            load(kManagerPath, kManager);
            return;
        }
        if (changed.contains(QStringLiteral("ActiveConnections")))
            setActivePaths(objectPaths(changed.value(QStringLiteral("ActiveConnections"))));
    } else if (interface == kActive) {
        // One not read yet is left to its pending read, which is newer.
        const auto it = m_connections.find(path);
        if (it == m_connections.end())
            return;
        take(changed, "State", it->state);
        take(changed, "Devices", it->devices);
        loadMissingDevices();
    } else if (interface == kDevice) {
        const auto it = m_devices.find(path);
        if (it == m_devices.end())
            return;
        take(changed, "Interface", it->interface);
        take(changed, "IpInterface", it->ipInterface);
        take(changed, "Metered", it->metered);
    }
    // NetworkManager sends new values; a property only invalidated is read anew.
    if (!invalidated.isEmpty())
        load(path, interface);
    publish();
}

void NmNetworkLinks::loaded(const QString &path, const QString &interface,
                            const QVariantMap &properties)
{
    if (interface == kManager) {
        m_available = true;
        setActivePaths(objectPaths(properties.value(QStringLiteral("ActiveConnections"))));
    } else if (interface == kActive) {
        if (!m_activePaths.contains(path))
            return; // deactivated while it was read
        Connection &connection = m_connections[path];
        take(properties, "Id", connection.id);
        take(properties, "Uuid", connection.uuid);
        take(properties, "Type", connection.type);
        take(properties, "State", connection.state);
        take(properties, "Devices", connection.devices);
        loadMissingDevices();
    } else if (interface == kDevice) {
        if (!deviceNeeded(path))
            return;
        Device &device = m_devices[path];
        take(properties, "Interface", device.interface);
        take(properties, "IpInterface", device.ipInterface);
        take(properties, "Metered", device.metered);
        take(properties, "DeviceType", device.type);
        take(properties, "Udi", device.udi);
        // A modem's identifier, which names it across returns, is on an
        // interface of its own.
        if (device.type == kDeviceTypeModem)
            load(path, kModemDevice);
    } else if (interface == kModemDevice) {
        const auto it = m_devices.find(path);
        if (it == m_devices.end())
            return;
        take(properties, "DeviceId", it->modemId);
        it->modemRead = true;
    }
    publish();
}

void NmNetworkLinks::setActivePaths(const QStringList &paths)
{
    m_activePaths = paths;
    m_connections.removeIf([&](const auto &entry) { return !paths.contains(entry.key()); });
    for (const QString &path : paths)
        if (!m_connections.contains(path))
            load(path, kActive);
    loadMissingDevices();
}

void NmNetworkLinks::loadMissingDevices()
{
    m_devices.removeIf([this](const auto &entry) { return !deviceNeeded(entry.key()); });
    for (const Connection &connection : std::as_const(m_connections))
        for (const QString &device : connection.devices)
            if (!m_devices.contains(device))
                load(device, kDevice);
}

bool NmNetworkLinks::deviceNeeded(const QString &path) const
{
    for (const Connection &connection : m_connections)
        if (connection.devices.contains(path))
            return true;
    return false;
}

void NmNetworkLinks::publish()
{
    QList<Active> now;
    for (const QString &path : std::as_const(m_activePaths)) {
        const auto connection = m_connections.constFind(path);
        if (connection == m_connections.constEnd() || connection->state != kActivated)
            continue;
        Active active{connection->id, connection->uuid, connection->type, {}, false, path};
        // A VPN has no device of its own: its interface and metering are
        // those of the devices it runs over.
        bool complete = true;
        for (const QString &devicePath : connection->devices) {
            const auto device = m_devices.constFind(devicePath);
            if (device == m_devices.constEnd()
                || (device->type == kDeviceTypeModem && !device->modemRead)) {
                complete = false;
                break;
            }
            if (active.interface.isEmpty())
                active.interface =
                    device->ipInterface.isEmpty() ? device->interface : device->ipInterface;
            active.metered = active.metered || device->metered == kMeteredYes
                             || device->metered == kMeteredGuessYes;
            if (device->type == kDeviceTypeModem && active.modemPath.isEmpty()) {
                active.modemPath = device->udi;
                active.modemId = device->modemId;
            }
        }
        // Shown once its devices (and a modem's identifier) are read, so
        // that it never appears first without its interface or modem and
        // then again with them.
        if (complete)
            now.append(active);
    }
    if (now == m_activated && m_available == m_announcedAvailable)
        return;
    m_activated = now;
    m_announcedAvailable = m_available;
    emit changed();
}

// A GetSettings reply: its a{sa{sv}}'s "connection" group names the profile.
static std::optional<NetworkLinks::Profile> profileOf(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    const QDBusArgument groups = reply.arguments().value(0).value<QDBusArgument>();
    QVariantMap connection;
    groups.beginMap();
    while (!groups.atEnd()) {
        QString group;
        QVariantMap values;
        groups.beginMapEntry();
        groups >> group >> values;
        groups.endMapEntry();
        if (group == QLatin1String("connection"))
            connection = values;
    }
    groups.endMap();
    return NetworkLinks::Profile{connection.value(QStringLiteral("id")).toString(),
                                 connection.value(QStringLiteral("uuid")).toString(),
                                 connection.value(QStringLiteral("type")).toString()};
}

// The list of profiles, then every profile's settings, all asked at once so
// that a slow service costs one timeout, not one a profile; profilesReady()
// comes when the last reply is in, and the window that asks never waits.
void NmNetworkLinks::requestProfiles()
{
    if (!m_available || !m_bus.isConnected()) {
        QMetaObject::invokeMethod(this, [this] { emit profilesReady({}); }, Qt::QueuedConnection);
        return;
    }
    auto *list = new QDBusPendingCallWatcher(
        m_bus.asyncCall(methodCall(kSettingsPath, kSettings, QStringLiteral("ListConnections")),
                        kProfilesTimeoutMs),
        this);
    connect(list, &QDBusPendingCallWatcher::finished, this, [this, list] {
        list->deleteLater();
        const QDBusMessage reply = list->reply();
        const QStringList paths = reply.type() == QDBusMessage::ReplyMessage
                                      ? objectPaths(reply.arguments().value(0))
                                      : QStringList();
        if (paths.isEmpty()) {
            emit profilesReady({});
            return;
        }
        struct Pending
        {
            QList<std::optional<Profile>> profiles;
            qsizetype left = 0;
        };
        auto pending = std::make_shared<Pending>();
        pending->profiles.resize(paths.size());
        pending->left = paths.size();
        for (qsizetype i = 0; i < paths.size(); ++i) {
            auto *call = new QDBusPendingCallWatcher(
                m_bus.asyncCall(methodCall(paths.at(i), kSettingsConnection,
                                           QStringLiteral("GetSettings")),
                                kProfilesTimeoutMs),
                this);
            connect(call, &QDBusPendingCallWatcher::finished, this, [this, call, pending, i] {
                call->deleteLater();
                pending->profiles[i] = profileOf(call->reply());
                if (--pending->left > 0)
                    return;
                QList<Profile> result;
                for (const std::optional<Profile> &profile : std::as_const(pending->profiles)) {
                    if (profile)
                        result.append(*profile);
                }
                emit profilesReady(result);
            });
        }
    });
}

void NmNetworkLinks::deactivate(const Active &connection)
{
    // A call on a connection that never reached the bus is never answered.
    if (!m_bus.isConnected()) {
        const QString why = m_bus.lastError().message();
        QMetaObject::invokeMethod(
            this,
            [this, id = connection.id, why] {
                emit deactivationFailed(id, why.isEmpty() ? QStringLiteral("no system bus") : why);
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = methodCall(kManagerPath, kManager, QStringLiteral("DeactivateConnection"));
    call << QVariant::fromValue(QDBusObjectPath(connection.path));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, id = connection.id] {
        watcher->deleteLater();
        if (watcher->isError())
            emit deactivationFailed(id, refusal(watcher->error()));
    });
}
