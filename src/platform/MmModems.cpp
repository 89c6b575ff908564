/*
 * Keeps an in-memory copy of ModemManager's modems, fed by one GetManagedObjects read and then by
 * the service's signals, so modems() just returns a stored list. Every source of data, whether the
 * full load, a per-interface reload or a signal, goes through take(), which fills m_entries by
 * object path. Each one then calls publish(), which rebuilds the list from the entries that have
 * the Modem interface and emits changed() only when that list or the availability differs from
 * what was last announced. m_generation goes up on every owner change, and each asynchronous reply
 * carries the value from when it was sent, so a reply from a former owner is dropped.
 */
#include "platform/MmModems.h"

#include "platform/SystemBusCalls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kRootPath = QStringLiteral("/org/freedesktop/ModemManager1");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString kModem3gpp = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");

using Interfaces = QMap<QString, QVariantMap>;

QDBusMessage methodCall(const QString &path, const QString &interface, const QString &method)
{
    return SystemBusCalls::call(kService, path, interface, method);
}

// An a{sa{sv}}: every interface of one object with its properties.
Interfaces interfacesOf(const QVariant &value)
{
    // A value that is not a D-Bus argument leaves the map empty, so take() gets no interfaces.
    Interfaces result;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> result;
    return result;
}

// SignalQuality is a (ub): the percent and whether it is recent.
uint signalPercent(const QVariant &value)
{
    // Reads the structure in order, percent then recent, and returns only the percent; a value
    // that is not a structure gives 0.
    uint percent = 0;
    bool recent = false;
    if (!value.canConvert<QDBusArgument>())
        return 0;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> percent >> recent;
    argument.endStructure();
    return percent;
}

} // namespace

MmModems::MmModems(const QDBusConnection &bus, QObject *parent)
    : Modems(parent)
    , m_bus(bus)
{
    // Without a connected bus nothing is watched or loaded, so available() stays false and
    // modems() stays empty.
    if (!m_bus.isConnected())
        return;
    // The owner-change signal covers the service appearing (new owner non-empty), going away
    // (empty) and restarting.
    auto *watcher = new QDBusServiceWatcher(kService, m_bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                ownerChanged(newOwner);
            });
    // The signals are subscribed before loadAll(), so a change that comes while the list is on its
    // way is merged by take() and not lost.
    m_bus.connect(kService, kRootPath, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                  SLOT(interfacesAdded(QDBusMessage)));
    m_bus.connect(kService, kRootPath, kObjectManager, QStringLiteral("InterfacesRemoved"), this,
                  SLOT(interfacesRemoved(QDBusMessage)));
    // The bus passes on only the changes of these interfaces (arg0): a
    // bearer's statistics, the SIM or the location never wake the program.
    for (const QString &interface : {kModem, kModem3gpp})
        m_bus.connect(kService, QString(), kProperties, QStringLiteral("PropertiesChanged"),
                      {interface}, QString(), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // Loads even if the service is absent now; the error reply is dropped, and the service's later
    // arrival reloads through ownerChanged().
    loadAll();
}

void MmModems::ownerChanged(const QString &newOwner)
{
    // A new owner is a new service: nothing of the old one's modems holds.
    ++m_generation;
    // Cleared before publish(), so listeners see no modems and no service when the owner leaves; a
    // new owner's list arrives later through loadAll().
    m_available = false;
    m_entries.clear();
    if (!newOwner.isEmpty())
        loadAll();
    publish();
}

void MmModems::loadAll()
{
    // GetManagedObjects on the root path returns every object as an a{oa{sa{sv}}}: path, then
    // interfaces, then properties.
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(methodCall(kRootPath, kObjectManager, QStringLiteral("GetManagedObjects"))),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation = m_generation] {
                watcher->deleteLater();
                // An error means there is no service, which its arrival tells.
                if (generation != m_generation || watcher->isError())
                    return;
                m_available = true;
                const QDBusArgument objects =
                    watcher->reply().arguments().value(0).value<QDBusArgument>();
                objects.beginMap();
                while (!objects.atEnd()) {
                    QDBusObjectPath path;
                    Interfaces interfaces;
                    objects.beginMapEntry();
                    objects >> path >> interfaces;
                    objects.endMapEntry();
                    // Interfaces other than Modem and Modem3gpp are dropped inside take(), so
                    // bearers and SIMs make no entry.
                    for (auto it = interfaces.constBegin(); it != interfaces.constEnd(); ++it)
                        take(path.path(), it.key(), it.value());
                }
                objects.endMap();
                // One publish() after the whole map, so a full load emits changed() at most once.
                publish();
            });
}

void MmModems::load(const QString &path, const QString &interface)
{
    // GetAll takes the interface name as its argument and returns that interface's properties as
    // an a{sv}.
    QDBusMessage call = methodCall(path, kProperties, QStringLiteral("GetAll"));
    call << interface;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, path, interface, generation = m_generation] {
                watcher->deleteLater();
                // An object that has gone meanwhile is told by its removal.
                if (generation != m_generation || watcher->isError() || !m_entries.contains(path))
                    return;
                take(path, interface,
                     qdbus_cast<QVariantMap>(watcher->reply().arguments().value(0)));
                publish();
            });
}

void MmModems::interfacesAdded(const QDBusMessage &message)
{
    // The arguments are the object path, then its interfaces with their properties.
    const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
    const Interfaces interfaces = interfacesOf(message.arguments().value(1));
    // A signal from the service says it is there, even before its list came.
    m_available = true;
    for (auto it = interfaces.constBegin(); it != interfaces.constEnd(); ++it)
        take(path, it.key(), it.value());
    publish();
}

void MmModems::interfacesRemoved(const QDBusMessage &message)
{
    const QString path = message.arguments().value(0).value<QDBusObjectPath>().path();
    // The second argument is a list of interface names only.
    const QStringList interfaces = message.arguments().value(1).toStringList();
    const auto it = m_entries.find(path);
    if (it == m_entries.end())
        return;
    // Losing Modem drops the whole entry; losing only Modem3gpp clears the operator and
    // registration but keeps the device data and signal.
    if (interfaces.contains(kModem)) {
        m_entries.erase(it);
    } else if (interfaces.contains(kModem3gpp)) {
        it->modem.operatorName.clear();
        it->modem.operatorCode.clear();
        it->modem.registration = Registration::None;
    }
    publish();
}

void MmModems::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                 const QStringList &invalidated, const QDBusMessage &message)
{
    // The signal's arguments carry no path, and the subscription covers every path, so the object
    // comes from the message.
    const QString path = message.path();
    // One not known yet comes whole with its InterfacesAdded.
    if (!m_entries.contains(path))
        return;
    // Only the keys in changed are overwritten; properties not listed keep their last values.
    take(path, interface, changed);
    // ModemManager sends new values; a property only invalidated is read anew.
    if (!invalidated.isEmpty())
        load(path, interface);
    publish();
}

void MmModems::take(const QString &path, const QString &interface, const QVariantMap &properties)
{
    // Returning before m_entries[path] keeps any other interface from creating an entry.
    if (interface != kModem && interface != kModem3gpp)
        return;
    // operator[] creates an entry with isModem false, so a Modem3gpp that arrives before Modem
    // stays unpublished until Modem comes.
    Entry &entry = m_entries[path];
    entry.modem.path = path;
    if (interface == kModem) {
        entry.isModem = true;
        SystemBusCalls::take(properties, "DeviceIdentifier", entry.modem.deviceIdentifier);
        SystemBusCalls::take(properties, "AccessTechnologies", entry.modem.accessTechnologies);
        // A property set without SignalQuality keeps the last percent.
        const auto signal = properties.constFind(QStringLiteral("SignalQuality"));
        if (signal != properties.constEnd())
            entry.modem.signalQuality = signalPercent(*signal);
    } else {
        SystemBusCalls::take(properties, "OperatorName", entry.modem.operatorName);
        SystemBusCalls::take(properties, "OperatorCode", entry.modem.operatorCode);
        const auto state = properties.constFind(QStringLiteral("RegistrationState"));
        if (state != properties.constEnd())
            entry.modem.registration = modems::registration(state->toUInt());
    }
}

void MmModems::publish()
{
    QList<Modem> now;
    // m_entries is a QMap, so the list comes out ordered by path.
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.isModem)
            now.append(entry.modem);
    // Modem compares every field, so a signal going from 40 to 41 percent emits once, while a
    // repeat of the same values emits nothing.
    if (now == m_published && m_available == m_announcedAvailable)
        return;
    m_published = now;
    m_announcedAvailable = m_available;
    emit changed();
}
