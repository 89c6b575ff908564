#pragma once

#include "platform/NetworkLinks.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

class QDBusMessage;

// NetworkManager (org.freedesktop.NetworkManager) on the bus it is given,
// through QtDBus. The activated connections and their devices are read once
// when the service appears and then follow its PropertiesChanged signals, so
// activated() never asks the service anything. Without a bus or without the
// service nothing is activated, and the service may come, go or restart at
// any time.
class NmNetworkLinks final : public NetworkLinks
{
    Q_OBJECT

public:
    explicit NmNetworkLinks(const QDBusConnection &bus, QObject *parent = nullptr);

    bool available() const override { return m_available; }
    QList<Active> activated() const override { return m_activated; }
    void requestProfiles() override;
    void deactivate(const Active &connection) override;

    // Whether every read of the service's objects has been answered, so
    // activated() holds all that the service showed and no answer is on its
    // way: what waits for the list to settle waits for this, not a count.
    bool settled() const { return m_reading == 0; }

private slots:
    // A slot, not a lambda: QtDBus delivers bus signals only to named slots.
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &invalidated, const QDBusMessage &message);

private:
    struct Connection
    {
        QString id;
        QString uuid;
        QString type;
        uint state = 0;
        QStringList devices;
    };
    struct Device
    {
        QString interface;
        QString ipInterface;
        uint metered = 0;
        uint type = 0;
        QString udi;
        QString modemId;
        bool modemRead = false; // a modem's identifier has been asked and answered
    };

    void ownerChanged(const QString &newOwner);
    void load(const QString &path, const QString &interface);
    void loaded(const QString &path, const QString &interface, const QVariantMap &properties);
    void setActivePaths(const QStringList &paths);
    void loadMissingDevices();
    bool deviceNeeded(const QString &path) const;
    void publish();

    QDBusConnection m_bus;
    // Counts the service's owners: a reply from one that has gone is dropped.
    quint64 m_generation = 0;
    int m_reading = 0; // reads asked and not answered yet
    bool m_available = false;
    bool m_announcedAvailable = false;
    QStringList m_activePaths;                // the service's order
    QHash<QString, Connection> m_connections; // by active connection path, once read
    QHash<QString, Device> m_devices;         // by device path, once read
    QList<Active> m_activated;
};
